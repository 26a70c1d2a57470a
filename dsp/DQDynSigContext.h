#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <limits>
#include <memory>
#include <vector>

#include "DQBlockHelpers.h"
#include "DQDynSigPipe.h"
#include "DQProcessObserver.h"
#include "DQMutex.h"

// The signal graph of one document: registered pipes, the connections between them, an
// evaluation order that runs every pipe after the pipes it reads from, feedback limiters on the
// outlets that close cycles, the song clock and the graph lock.
//
// Editing operations (AddPipe, RemovePipe, Connect, Disconnect, RebuildOrder) take no lock:
// callers that edit a graph the audio thread may be processing hold Lock() around the edit.
class DQDynSigContext {
public:
    // Limits a fed-back outlet after every block: dither, DC block, then a gain envelope with a clamp.
    struct OutletLimiter {
        // The limiter record; other processors embed one with their own settings and call Process.
        struct Record {
            float threshold = 1.0f;   // a new attack starts when the projected magnitude exceeds it
            float clamp = 2.0f;       // output clipped to +/- this
            int attackLength = static_cast<int>(DQSampleRate * 0.05);   // samples
            int holdLength = static_cast<int>(DQSampleRate * 0.0);      // samples
            int releaseLength = static_cast<int>(DQSampleRate * 0.05);  // samples
            uint8_t state = 0;        // 0 idle, 1 attack, 2 hold, 3 release
            float gain = 1.0f;        // current gain
            float increment = 0.0f;   // added to the gain after every sample
            int counter = 0;          // samples left in the current state

            // Idle at unity gain, as made; the settings stay.
            void Restart() noexcept
            {
                state = 0;
                gain = 1.0f;
                increment = 0.0f;
                counter = 0;
            }
            // An envelope that is no longer finite starts over idle at unity gain.
            void KeepFinite() noexcept;
        };
        // Uniform dither of +/- 0.001 / 32768 from a 32-bit linear congruential generator.
        struct Dither {
            uint32_t state = 0;                  // generator state
            double offset = -3.0517578125e-08;   // added to every dither value
            double scale = 6.103515625e-08;      // scales the generator's output in [0, 1)
        };

        Record record;
        DCBlocker dcBlocker;
        Dither dither;
        DQDynSigPipe* source;  // the fed-back pipe
        int outlet;            // its outlet
        uint32_t ditherSeed;   // the dither's first state, from the calendar time it was made at

        OutletLimiter(DQDynSigPipe* source, int outlet, std::time_t seedTime) noexcept;

        // As made: envelope idle at unity gain, DC blocker cleared, dither from its first state.
        void Reset() noexcept;

        static void AddDither(Dither& dither, DQSignal& signal) noexcept;
        // A NaN sample becomes 0 and an infinite one +/- clamp: the envelope of Process would let a
        // NaN through into whatever the loop feeds.
        static void ReplaceNonFinite(DQSignal& signal, float clamp) noexcept;
        // One block of limiting; `out` may be `in`. A NaN or infinite input sample spoils at most
        // the rest of its block: the envelope is kept finite after every block.
        static void Process(Record& limiter, const DQSignal& in, DQSignal& out) noexcept;

        // Dither, DC block and limit the source outlet's buffer in place.
        void Apply() noexcept;
    };

    DQDynSigContext();
    DQDynSigContext(const DQDynSigContext&) = delete;
    DQDynSigContext& operator=(const DQDynSigContext&) = delete;
    // Deletes the pipes still registered (the most recent first) and the limiters.
    ~DQDynSigContext();

    DQMutex& GetLock() noexcept { return lock; }
    void Lock() { lock.Lock(); }
    void Unlock() { lock.Unlock(); }

    // UI thread, caller holds the graph lock.
    void AddPipe(DQDynSigPipe* pipe);
    void RemovePipe(DQDynSigPipe* pipe);
    bool Connect(DQDynSigPipe* source, int outlet, DQDynSigPipe* target, int inlet);
    bool Disconnect(DQDynSigPipe* source, int outlet, DQDynSigPipe* target, int inlet);
    void RebuildOrder();
    // A batch of edits (a document read, a paste of many connections) rebuilds the evaluation order
    // once, when the last batch ends, instead of after every edit that asks for it; until then the
    // graph runs on the order it had. Batches nest. UI thread, caller holds the graph lock.
    void DeferRebuild() noexcept { ++deferrals; }
    void EndDeferral();

    // Every pipe of the evaluation order back to its state as made (outlets silent, then its
    // Reset), and every limiter too, so that rendering starts alike each time (an export, a play
    // from the song's start). Takes the lock, so it runs between two of the audio thread's blocks;
    // allocates nothing. Any thread.
    void ResetAll() noexcept;
    // One block of the whole graph. Takes the lock. Audio thread (or offline rendering).
    void Process() noexcept;
    // The same, telling `observer` of every pipe as it is done.
    void Process(DQProcessObserver& observer) noexcept;
    // Diagnostic listing of all pipes, the terminal pipes and the evaluation order.
    void Dump(std::ostream& out) const;

    bool IsOrdered(const DQDynSigPipe* pipe) const noexcept { return pipe->orderMark == generation; }
    // Raised by one at every rebuild of the evaluation order.
    uint32_t Generation() const noexcept { return generation; }
    const std::vector<DQDynSigPipe*>& AllPipes() const noexcept { return allPipes; }
    const std::vector<DQDynSigPipe*>& TerminalPipes() const noexcept { return terminalPipes; }
    const std::vector<DQDynSigPipe*>& UpdateList() const noexcept { return updateList; }
    const std::vector<std::unique_ptr<OutletLimiter>>& Limiters() const noexcept { return limiters; }

    // The calendar clock that seeds new limiters' dither; tests may replace it.
    static std::time_t (*SeedClock)();

    // Song clock: written by the transport (UI thread) and MIDI sync (audio thread), read by
    // clocked processors during their Process. 24 ticks per quarter note.
    std::atomic<double> clockPosition{0.0};                   // ticks
    std::atomic<double> samplesPerTick{DQSampleRate / 48.0};  // 120 beats per minute
    std::atomic<bool> running{false};                         // whether the position advances

private:
    // Blocks of DQBlockSize floats, 64-byte aligned, that outlet signals borrow.
    class BlockArena {
    public:
        BlockArena() = default;
        BlockArena(const BlockArena&) = delete;
        BlockArena& operator=(const BlockArena&) = delete;
        ~BlockArena();
        void Reserve(size_t blockCount);  // keeps nothing: only for an arena that lends no block
        float* Block(size_t k) const noexcept { return blocks + k * DQBlockSize; }
        bool Holds(const float* p) const noexcept { return p >= blocks && p < blocks + capacity * DQBlockSize; }
        void Swap(BlockArena& other) noexcept;

    private:
        float* blocks = nullptr;
        size_t capacity = 0;  // blocks
    };

    // One block: every pipe of the evaluation order, then the limiters and the clock; `done` after
    // each pipe.
    template <class Done>
    void ProcessPipes(Done&& done) noexcept;
    // Moves the running clock on by one block: from where it was last set, by the blocks since,
    // rounded once, so that the position does not drift from the song's time however long it runs
    // (a running sum would take a rounding more every block).
    void AdvanceClock() noexcept;
    void Visit(DQDynSigPipe* pipe);
    bool HasLimiterFor(const DQDynSigPipe* pipe) const noexcept;
    // RebuildOrder, or only noted while a batch defers it.
    void RebuildOrDefer();
    // Lends the outlets of the evaluation order blocks of the arena: outlets of pipes that rewrite
    // them every block share a few blocks, each taken again once every reader of its last outlet
    // has run; every other outlet gets a block of its own, consecutive in evaluation order, so that
    // a long chain streams through memory. Outlets that left the order get their own blocks back.
    // Contents move along (those of shared blocks do not matter).
    void LayOutOutlets();
    // Whether the outlet may share its block: its pipe rewrites it every block, and it feeds only
    // pipes that run after its own and no limiter. Needs the order's indices.
    bool MayShareBlock(const DQDynSigPipe* pipe, int outlet) const noexcept;
    // Gives the pipe's outlets their own blocks back (the pipe leaves the context).
    void ReturnOutlets(DQDynSigPipe* pipe) noexcept;

    DQMutex lock;
    bool destroying = false;
    uint32_t generation = 0;                     // raised at every rebuild
    std::vector<DQDynSigPipe*> terminalPipes;    // pipes without outlets, in registration order
    std::vector<DQDynSigPipe*> updateList;       // evaluation order
    std::vector<DQDynSigPipe*> allPipes;         // registration order
    std::vector<std::unique_ptr<OutletLimiter>> limiters;
    std::vector<std::unique_ptr<OutletLimiter>> limitersForReuse;  // only during a rebuild
    int deferrals = 0;                           // batches under way
    bool rebuildDeferred = false;                // an edit asked for a rebuild during them
    BlockArena arena;                       // the blocks the outlets of the order use now
    BlockArena spareArena;                  // the previous arena, kept for the next layout
    std::vector<DQSignal*> arenaSignals;    // the outlet signals that use the arena

    // The clock's count, kept by AdvanceClock alone (under the lock): the position and period it
    // counts from, the blocks since, and the position it stored last (a different position found
    // there was set from outside).
    double clockAnchor = 0.0;                                       // ticks
    double clockAnchorPeriod = 0.0;                                 // samples per tick
    uint64_t clockBlocks = 0;
    double clockAdvanced = std::numeric_limits<double>::quiet_NaN();  // ticks; none yet
};
