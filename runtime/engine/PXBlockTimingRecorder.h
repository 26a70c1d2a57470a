#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "DQProcessObserver.h"

// Times the audio thread's device buffers and keeps the worst of them with what ran in them: how
// long the output thread waited for the stream lock and for the graph lock, how long the graph's
// pipes took, and which pipes took longest. Counts every buffer into a histogram of its share of
// the buffer's duration. Times come from KWAudioClock, so a test that advances the clock by hand
// decides every figure.
//
// The audio thread keeps the figures to itself and publishes a copy after each buffer through a
// triple buffer (three reports and one atomic index): the reader never waits for the audio thread
// nor the audio thread for the reader, and neither allocates.
//
// Threads: Reset with the stream closed (UI thread); SetPipeDetail any thread; the buffer calls on
// the audio thread; Read on one reader thread at a time (the UI thread, or a bench's main thread).
class PXBlockTimingRecorder final : public DQProcessObserver {
public:
    static constexpr int kWorstCount = 12;     // buffers kept
    static constexpr int kPipesPerBuffer = 4;  // slowest pipes kept per buffer
    static constexpr int kHistogramBins = 5;   // by share of the buffer's duration: <1/4, <1/2, <3/4, <1, later
    static constexpr int64_t kNoticedWait = 50'000;  // ns: a lock wait at least this long is counted

    struct PipeTime {
        const char* type = nullptr;  // the pipe's class as typeid names it (mangled); null when unused
        int position = -1;           // its place in the evaluation order
        int64_t time = 0;            // ns
    };
    struct Buffer {
        uint64_t index = 0;          // device buffers since Reset, from 0
        int64_t start = 0;           // KWAudioClock ns at which the output thread woke for it
        int64_t interval = 0;        // ns since the previous buffer's start; 0 for the first
        int64_t total = 0;           // ns from waking to the end of the buffer's work
        int64_t streamLockWait = 0;  // ns the output thread waited for the stream lock
        int64_t graphLockWait = 0;   // ns it waited for the graph lock
        int64_t pipes = 0;           // ns in the graph's pipes (pipe detail only)
        // The output thread's page faults (first touches of memory) and its involuntary switches
        // (another thread took its processor) while it computed the buffer, as the kernel counts
        // them (pipe detail only). A long buffer without a switch was not kept off its processor
        // by anything this system schedules.
        int64_t pageFaults = 0;
        int64_t preemptions = 0;
        std::array<PipeTime, kPipesPerBuffer> slowest{};  // slowest first (pipe detail only)
    };
    struct Report {
        int64_t bufferDuration = 0;  // ns one buffer plays
        uint64_t buffers = 0;
        int64_t totalTime = 0;       // ns, all buffers
        std::array<uint64_t, kHistogramBins> histogram{};
        uint64_t streamLockWaits = 0, graphLockWaits = 0;  // waits of at least kNoticedWait
        int64_t streamLockWaitTime = 0, graphLockWaitTime = 0;  // ns, all waits
        int64_t longestStreamLockWait = 0, longestGraphLockWait = 0;  // ns
        int worstCount = 0;
        std::array<Buffer, kWorstCount> worst{};  // longest total first
    };

    PXBlockTimingRecorder() = default;
    PXBlockTimingRecorder(const PXBlockTimingRecorder&) = delete;
    PXBlockTimingRecorder& operator=(const PXBlockTimingRecorder&) = delete;

    // Forgets every figure; `bufferDuration` (ns) sets the histogram's bins. With the stream
    // closed, on the reader's thread.
    void Reset(int64_t bufferDuration) noexcept;
    // Whether the pipes are timed one by one (a clock reading per pipe). Any thread; taken at the
    // next buffer.
    void SetPipeDetail(bool on) noexcept { pipeDetail.store(on, std::memory_order_relaxed); }
    bool GetPipeDetail() const noexcept { return pipeDetail.load(std::memory_order_relaxed); }

    // ---- audio thread, in this order for each buffer
    // The output thread woke at `wokeAt` and waited `streamLockWait` ns for the stream lock.
    void BufferStarting(int64_t wokeAt, int64_t streamLockWait) noexcept;
    void GraphLockTaken(int64_t wait) noexcept;
    // What to hand PXDocument::ProcessBlock: this recorder with pipe detail on, else null.
    DQProcessObserver* PipeObserver() noexcept { return detailThisBuffer ? this : nullptr; }
    void PipesStarting() noexcept override;
    void PipeProcessed(const DQDynSigPipe& pipe, int position) noexcept override;
    // Ends the buffer at the clock's present time and publishes the figures.
    void BufferDone() noexcept;

    // The figures as of the latest finished buffer. The reference stays valid until the next Read.
    const Report& Read() noexcept;

    // Readable text of a report: counts, histogram, lock waits and the worst buffers with their
    // slowest pipes (class names demangled). Any thread; allocates.
    static std::string Describe(const Report& report);

private:
    static constexpr int kFresh = 4;  // in `middle`: the slot there holds a report not yet read

    void Keep(const Buffer& buffer) noexcept;

    std::atomic<bool> pipeDetail{false};

    // Audio thread.
    Report current;
    Buffer buffer;
    bool detailThisBuffer = false;
    bool started = false;  // a buffer was timed since Reset
    int64_t lastStamp = 0; // ns, the latest pipe's end
    int64_t faultsAtStart = 0, switchesAtStart = 0;  // the thread's counts when the buffer started

    // Triple buffer: the writer fills reports[writeSlot] and swaps it into `middle`; the reader swaps
    // its slot with `middle` when that is fresh.
    std::array<Report, 3> reports{};
    int writeSlot = 0;                 // audio thread
    std::atomic<int> middle{1};        // slot index, with kFresh
    int readSlot = 2;                  // reader
};
