// Timing the audio thread's buffers, pipe by pipe, allocates nothing.
#include <gtest/gtest.h>

#include "AllocationCount.h"
#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "KWAudioClock.h"
#include "PXBlockTimingRecorder.h"

namespace {

struct Source : DQSignalProcessor {
    explicit Source(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) {}
    void Process() noexcept override { OutletBuffer(0)[0] += 1.0f; }
};
// Two inlets and no outlets, fed by both sources, so the graph holds three pipes for the recorder
// to time.
struct Sink : DQSignalProcessor {
    explicit Sink(DQDynSigContext* c) : DQSignalProcessor(c, 2, 0) {}
    void Process() noexcept override {}
};

TEST(BlockTiming, TimingBuffersPipeByPipeAllocatesNothing)
{
    DQDynSigContext graph;
    auto* a = new Source(&graph);
    auto* b = new Source(&graph);
    auto* sink = new Sink(&graph);
    graph.Connect(a, 0, sink, 0);
    graph.Connect(b, 0, sink, 1);
    PXBlockTimingRecorder recorder;
    recorder.Reset(KWAudioClock::FrameTime(256, 44100));
    recorder.SetPipeDetail(true);
    auto buffer = [&] {
        recorder.BufferStarting(KWAudioClock::Now(), 0);
        recorder.GraphLockTaken(0);
        // A failed ASSERT here returns only from the lambda, not from the test, so later checks
        // still run.
        ASSERT_NE(recorder.PipeObserver(), nullptr);
        graph.Process(*recorder.PipeObserver());
        recorder.BufferDone();
    };
    // This buffer runs before counting starts, so allocations made on first use are not counted;
    // it is still recorded, which makes the expected total 101.
    buffer();  // first touches
    const ThreadAllocations allocations;
    for (int i = 0; i < 100; ++i) buffer();
    const PXBlockTimingRecorder::Report& report = recorder.Read();
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_EQ(report.buffers, 101u);
    // A type in the third slowest entry shows that each of the three pipes was timed and named.
    EXPECT_NE(report.worst[0].slowest[2].type, nullptr) << "all three pipes named";
}

}  // namespace
