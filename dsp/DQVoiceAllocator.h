#pragma once

#include <cstdint>
#include <memory>

// A fixed pool of voices: a free stack and an unordered active list of pointers into a voice
// array that the owner keeps (the allocator never owns a voice). Allocation and release are
// O(1) pointer moves; nothing allocates after construction. No lock: audio thread only.
//
// The usual pass over the sounding voices:
//     for (Voice* v = voices.First(); v; v = voices.Next())
//         if (!v->Process(...)) voices.ReleaseCurrent();
template <typename Voice>
class DQVoiceAllocator {
public:
    // The free stack holds voice 0 .. capacity - 1 in that order, so the last voice is handed
    // out first. A negative capacity counts as an empty pool.
    DQVoiceAllocator(Voice* voices_, int32_t capacity_)
        : voices(voices_),
          capacity(capacity_ > 0 ? capacity_ : 0),
          pointers(std::make_unique<Voice*[]>(2 * static_cast<size_t>(capacity))),
          freeStack(pointers.get()),
          activeList(pointers.get() + capacity)
    {
        Reset();
    }
    DQVoiceAllocator(const DQVoiceAllocator&) = delete;
    DQVoiceAllocator& operator=(const DQVoiceAllocator&) = delete;

    int32_t Capacity() const noexcept { return capacity; }
    int32_t ActiveCount() const noexcept { return activeCount; }

    // Pops the top of the free stack and appends it to the active list; the iteration cursor
    // then stands on it, so that ReleaseCurrent right after gives it back. Returns null when
    // every voice is sounding.
    Voice* Allocate() noexcept
    {
        if (activeCount >= capacity || freeTop < 0) return nullptr;
        iterationIndex = activeCount;
        currentReleased = false;
        Voice* v = freeStack[freeTop--];
        activeList[activeCount++] = v;
        return v;
    }

    // Starts a pass over the active list and returns its first voice (null when none sounds).
    Voice* First() noexcept
    {
        iterationIndex = -1;
        return Next();
    }

    // The next voice of the pass, or null at the end of the list.
    Voice* Next() noexcept
    {
        currentReleased = false;
        if (iterationIndex < activeCount) ++iterationIndex;
        return iterationIndex < activeCount ? activeList[iterationIndex] : nullptr;
    }

    // Returns the voice under the cursor to the free stack; the last active voice takes its
    // slot and the cursor steps back, so that Next visits the moved voice. Without a voice under
    // the cursor (no pass, the pass ended, or it was just released) nothing happens.
    void ReleaseCurrent() noexcept
    {
        if (currentReleased || iterationIndex < 0 || iterationIndex >= activeCount) return;
        freeStack[++freeTop] = activeList[iterationIndex];
        --activeCount;
        activeList[iterationIndex] = activeList[activeCount];
        --iterationIndex;
        currentReleased = true;
    }

    // Every voice free, the free stack as construction left it: the voices are handed out again in
    // the same order as after the allocator's making (an owner's reset).
    void Reset() noexcept
    {
        for (int32_t i = 0; i < capacity; ++i) freeStack[i] = voices + i;
        freeTop = capacity - 1;
        activeCount = 0;
        iterationIndex = -1;
        currentReleased = false;
    }

    // Returns every active voice to the free stack, the last of the list first.
    void ReleaseAll() noexcept
    {
        while (activeCount > 0) {
            --activeCount;
            freeStack[++freeTop] = activeList[activeCount];
        }
        iterationIndex = -1;
    }

private:
    Voice* voices;                        // the owner's voice array
    int32_t capacity;                     // voices in the pool
    int32_t activeCount = 0;              // voices in the active list
    int32_t freeTop = -1;                 // top of the free stack; -1 when empty
    std::unique_ptr<Voice*[]> pointers;   // one allocation: the free stack, then the active list
    Voice** freeStack;                    // capacity entries
    Voice** activeList;                   // capacity entries, in no particular order
    int32_t iterationIndex = -1;          // cursor of the current pass
    bool currentReleased = false;         // the voice under the cursor was already given back
};
