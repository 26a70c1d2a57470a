#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// One value handed from a single writer thread to reader threads without a lock: the writer never
// waits and never allocates; a reader copies the value out and learns whether a store ran
// meanwhile (then it holds no value and may try again). The value is kept as 64-bit atomic words
// behind a sequence count that is odd while a store is under way, so no access races.
//
// Threads: Store on one writer thread at a time; TryLoad on any thread.
template <class T>
class PXSeqlock {
    static_assert(std::is_trivially_copyable_v<T>, "the value is copied as bytes");

public:
    void Store(const T& value) noexcept
    {
        std::array<uint64_t, kWords> bytes{};
        std::memcpy(bytes.data(), &value, sizeof(T));
        const uint32_t count = sequence.load(std::memory_order_relaxed);
        sequence.store(count + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t k = 0; k < kWords; ++k) words[k].store(bytes[k], std::memory_order_relaxed);
        sequence.store(count + 2, std::memory_order_release);
    }

    // The value of the latest store; false (and `value` untouched) when a store ran while it was read.
    bool TryLoad(T& value) const noexcept
    {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        if (before & 1u) return false;
        std::array<uint64_t, kWords> bytes;
        for (size_t k = 0; k < kWords; ++k) bytes[k] = words[k].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) != before) return false;
        std::memcpy(static_cast<void*>(&value), bytes.data(), sizeof(T));  // trivially copyable
        return true;
    }

private:
    static constexpr size_t kWords = (sizeof(T) + sizeof(uint64_t) - 1) / sizeof(uint64_t);

    std::atomic<uint32_t> sequence{0};
    std::array<std::atomic<uint64_t>, kWords> words{};
};
