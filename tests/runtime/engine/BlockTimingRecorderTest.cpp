// The audio thread's buffer timing: the worst buffers kept in order with their lock waits and
// slowest pipes, read from another thread without a lock. Every time comes from the audio clock,
// advanced by hand, so the figures are exact on any machine.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "EngineTestSupport.h"
#include "KWAudioClock.h"
#include "PXBlockTimingRecorder.h"

using namespace enginetest;

namespace {

constexpr int64_t kMs = 1'000'000;

struct FilterPipe : DQDynSigPipe {
    FilterPipe() : DQDynSigPipe(nullptr, 1, 1) {}
    void Process() noexcept override {}
};
struct DelayPipe : DQDynSigPipe {
    DelayPipe() : DQDynSigPipe(nullptr, 1, 1) {}
    void Process() noexcept override {}
};

class ManualClock : public testing::Test {
protected:
    void SetUp() override { KWAudioClock::SetManual(true); }
    void TearDown() override { KWAudioClock::SetManual(false); }
};

// One buffer as the engine times it: the wake, the waits, then each pipe taking its time.
struct PipeWork {
    const DQDynSigPipe* pipe;
    int64_t time;
};
void TimeBuffer(PXBlockTimingRecorder& r, int64_t streamWait, int64_t graphWait, const std::vector<PipeWork>& pipes)
{
    const int64_t woke = KWAudioClock::Now();
    KWAudioClock::Advance(streamWait);
    r.BufferStarting(woke, streamWait);
    KWAudioClock::Advance(graphWait);
    r.GraphLockTaken(graphWait);
    if (DQProcessObserver* observer = r.PipeObserver()) {
        observer->PipesStarting();
        int position = 0;
        for (const PipeWork& w : pipes) {
            KWAudioClock::Advance(w.time);
            observer->PipeProcessed(*w.pipe, position++);
        }
    } else {
        for (const PipeWork& w : pipes) KWAudioClock::Advance(w.time);
    }
    r.BufferDone();
    KWAudioClock::Advance(kBufferTime / 2);  // idle until the next buffer
}

TEST_F(ManualClock, KeepsTheWorstBuffersInOrderWithWhatRanInThem)
{
    PXBlockTimingRecorder r;
    r.Reset(kBufferTime);
    r.SetPipeDetail(true);
    FilterPipe filter;
    DelayPipe delay;
    const std::string filterName = typeid(FilterPipe).name(), delayName = typeid(DelayPipe).name();

    // 40 buffers of 0.1 ms, a few heavier ones among them, then more light ones: the heavy ones
    // must stay at the top however many light ones follow.
    struct Case {
        int index;
        int64_t streamWait, graphWait, filterTime, delayTime;
    };
    const std::vector<Case> heavy = {
        {5, 0, 3 * kMs, 100'000, 200'000},     // the graph lock held elsewhere: 3.3 ms in all
        {12, 2 * kMs, 0, 1 * kMs, 500'000},    // the stream lock: 3.5 ms
        {20, 0, 0, 7 * kMs, 100'000},          // a slow filter: late (7.1 ms of a 5.8 ms buffer)
        {33, 0, 0, 100'000, 4 * kMs},          // a slow delay: 4.1 ms
    };
    std::vector<int64_t> totals;
    for (int i = 0; i < 200; ++i) {
        Case c{i, 0, 0, 50'000, 50'000};
        for (const Case& h : heavy)
            if (h.index == i) c = h;
        TimeBuffer(r, c.streamWait, c.graphWait, {{&filter, c.filterTime}, {&delay, c.delayTime}});
        totals.push_back(c.streamWait + c.graphWait + c.filterTime + c.delayTime);
    }

    const PXBlockTimingRecorder::Report& report = r.Read();
    EXPECT_EQ(report.buffers, 200u);
    EXPECT_EQ(report.bufferDuration, kBufferTime);
    ASSERT_EQ(report.worstCount, PXBlockTimingRecorder::kWorstCount);
    const std::vector<uint64_t> order = {20, 33, 12, 5};
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& b = report.worst[k];
        EXPECT_EQ(b.index, order[k]) << k;
        EXPECT_EQ(b.total, totals[order[k]]) << k;
    }
    for (int k = 4; k < report.worstCount; ++k) EXPECT_EQ(report.worst[static_cast<size_t>(k)].total, 100'000) << k;

    const auto& late = report.worst[0];
    EXPECT_EQ(late.pipes, 7'100'000);
    EXPECT_EQ(late.slowest[0].type, filterName);
    EXPECT_EQ(late.slowest[0].position, 0);
    EXPECT_EQ(late.slowest[0].time, 7 * kMs);
    EXPECT_EQ(late.slowest[1].type, delayName);
    EXPECT_EQ(late.slowest[1].time, 100'000);
    EXPECT_EQ(late.slowest[2].type, nullptr) << "two pipes ran";
    EXPECT_EQ(late.interval, kBufferTime / 2 + 100'000) << "the buffer before took 0.1 ms, then half a buffer idle";

    const auto& streamHeld = report.worst[2];
    EXPECT_EQ(streamHeld.streamLockWait, 2 * kMs);
    EXPECT_EQ(streamHeld.graphLockWait, 0);
    EXPECT_EQ(streamHeld.slowest[0].type, filterName);
    const auto& graphHeld = report.worst[3];
    EXPECT_EQ(graphHeld.graphLockWait, 3 * kMs);
    EXPECT_EQ(graphHeld.slowest[0].type, delayName) << "0.2 ms against the filter's 0.1";
    EXPECT_EQ(graphHeld.slowest[0].position, 1);

    EXPECT_EQ(report.streamLockWaits, 1u);
    EXPECT_EQ(report.graphLockWaits, 1u);
    EXPECT_EQ(report.longestGraphLockWait, 3 * kMs);
    // 0.1, 3.3, 3.5, 7.1 and 4.1 ms of a 5.8 ms buffer.
    EXPECT_EQ(report.histogram[0], 196u);
    EXPECT_EQ(report.histogram[1], 0u);
    EXPECT_EQ(report.histogram[2], 3u);
    EXPECT_EQ(report.histogram[4], 1u);

    const std::string text = PXBlockTimingRecorder::Describe(report);
    EXPECT_NE(text.find("FilterPipe"), std::string::npos) << text;
    EXPECT_NE(text.find("buffer 20, 7.100 ms"), std::string::npos) << text;
}

TEST_F(ManualClock, WithoutPipeDetailBuffersAreTimedAndNoPipeIsNamed)
{
    PXBlockTimingRecorder r;
    r.Reset(kBufferTime);
    FilterPipe filter;
    TimeBuffer(r, 0, 0, {{&filter, 2 * kMs}});
    const auto& report = r.Read();
    ASSERT_EQ(report.worstCount, 1);
    EXPECT_EQ(report.worst[0].total, 2 * kMs);
    EXPECT_EQ(report.worst[0].pipes, 0);
    EXPECT_EQ(report.worst[0].slowest[0].type, nullptr);

    r.Reset(kBufferTime);
    EXPECT_EQ(r.Read().buffers, 0u) << "Reset forgets";
    EXPECT_EQ(r.Read().worstCount, 0);
}

// A reader on another thread sees whole reports while the writer goes on: every report's worst
// buffer agrees with its count (the writer makes buffer n take n ns).
TEST_F(ManualClock, AReaderOnAnotherThreadSeesWholeReports)
{
    PXBlockTimingRecorder r;
    r.Reset(kBufferTime);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int64_t i = 1; i <= 20000; ++i) {
            r.BufferStarting(KWAudioClock::Now(), 0);
            KWAudioClock::Advance(i);
            r.BufferDone();
        }
        done = true;
    });
    uint64_t seen = 0;
    while (!done.load()) {
        const auto& report = r.Read();
        ASSERT_GE(report.buffers, seen);
        seen = report.buffers;
        if (report.buffers > 0) {
            ASSERT_EQ(report.worst[0].index + 1, report.buffers);
            ASSERT_EQ(report.worst[0].total, static_cast<int64_t>(report.buffers));
        }
    }
    writer.join();
    EXPECT_EQ(r.Read().buffers, 20000u);
}

// In the engine: a pipe that takes three buffer times in one buffer is named in the worst one.
TEST_F(EngineTest, TheWorstBufferNamesThePipeThatTookItsTime)
{
    SlowOncePipe* slow = PatchWithSlowPipe();
    engine->BlockTiming().SetPipeDetail(true);
    ASSERT_TRUE(engine->Start());
    KWWaveStream& stream = engine->WaveStream;
    PlayBuffers(stream, 20);
    const uint64_t before = engine->BlockTiming().Read().buffers;
    slow->slow = true;
    ASSERT_TRUE(Step(stream, 256));
    while (slow->slow.load()) ASSERT_TRUE(Step(stream, 0));
    PlayBuffers(stream, 20);
    const auto& report = engine->BlockTiming().Read();
    StopEngine();

    ASSERT_GT(report.worstCount, 0);
    const auto& worst = report.worst[0];
    EXPECT_GE(worst.index, before);
    EXPECT_GE(worst.total, 3 * kBufferTime);
    EXPECT_EQ(worst.slowest[0].type, std::string(typeid(SlowOncePipe).name()));
    EXPECT_EQ(worst.slowest[0].time, 3 * kBufferTime);
    EXPECT_GE(report.histogram[PXBlockTimingRecorder::kHistogramBins - 1], 1u);
    {
        std::lock_guard graph(doc->GetContext()->GetLock());
        delete slow;
    }
}

}  // namespace
