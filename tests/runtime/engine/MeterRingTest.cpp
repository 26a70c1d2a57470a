// The meter ring's hand-over from the audio thread to the main window's timer: whole snapshots,
// the newest one due, and no lock between the two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "MeterSnapshot.h"
#include "PXMeterRing.h"

namespace {

constexpr uint32_t kLongAfter = 1u << 30;  // a "now" after every play time the tests write
constexpr float kStep = 1.0f / 1048576.0f;  // meter level per block number: exact in a float

// Block `b` as a writer that makes every figure of the block tell its number: the sixteen meters
// (rising peaks, so each meter holds the block's own peak), the position, tempo and play time.
void WriteBlock(PXMeterRing& ring, int b)
{
    const float peak = static_cast<float>(b) * kStep;
    for (int c = 0; c < PXMeterRing::kChannels; ++c) {
        ring.UpdateInput(c, peak, peak);
        ring.UpdateOutput(c, peak, peak);
    }
    ring.SnapshotBlock(true, b, b, b, (b / PXMeterRing::kSnapshotInterval) % 2 == 1);
}

// Whether every figure of the snapshot comes from the same block.
::testing::AssertionResult IsWhole(const MeterSnapshot& s)
{
    const float peak = static_cast<float>(s.position) * kStep;
    for (int c = 0; c < PXMeterRing::kChannels; ++c) {
        for (const MeterSnapshot::Pair& p : {s.inputMeters[c], s.outputMeters[c]})
            if (p.left != peak || p.right != peak)
                return ::testing::AssertionFailure() << "meter " << c << " of block " << s.position;
    }
    if (s.tempo != s.position || s.time != s.position || !s.clockRunning ||
        s.chasing != ((s.position / PXMeterRing::kSnapshotInterval) % 2 == 1))
        return ::testing::AssertionFailure() << "clock of block " << s.position;
    return ::testing::AssertionSuccess();
}

TEST(MeterRing, ShowsTheNewestDueSnapshotAndKeepsItWhileNoneNewerIsDue)
{
    PXMeterRing ring;
    ring.Reset(nullptr);
    MeterSnapshot s = ring.Newest(kLongAfter);
    EXPECT_EQ(s.time, 0) << "before the first block: the clock state at Reset";
    EXPECT_EQ(s.tempo, 100.0);
    EXPECT_FALSE(s.clockRunning);

    for (int b = 0; b < 100; ++b) WriteBlock(ring, b);  // snapshots of blocks 0, 8, .. 96
    s = ring.Newest(50);
    EXPECT_EQ(s.position, 48) << "the newest whose play time has come";
    EXPECT_TRUE(IsWhole(s));
    EXPECT_EQ(ring.Newest(52).position, 48) << "none newer due";
    EXPECT_EQ(ring.Newest(40).position, 48) << "never back to an older one";
    EXPECT_EQ(ring.Newest(kLongAfter).position, 96);

    // A reader that falls more than a ring behind goes on with the snapshots still in the ring.
    for (int b = 100; b < 100 + 3 * PXMeterRing::kRingSize * PXMeterRing::kSnapshotInterval; ++b) WriteBlock(ring, b);
    s = ring.Newest(kLongAfter);
    EXPECT_EQ(s.position, 100 + 3 * PXMeterRing::kRingSize * PXMeterRing::kSnapshotInterval - 4);
    EXPECT_TRUE(IsWhole(s));

    ring.Reset(nullptr);
    EXPECT_EQ(ring.Newest(kLongAfter).time, 0) << "Reset starts over";
    WriteBlock(ring, 8);
    EXPECT_EQ(ring.Newest(kLongAfter).position, 8);
}

// The audio side writes as fast as it can while the reader reads: every snapshot read is whole
// (no figure from another block), none is older than the one before, and the last one written
// is seen at the end. Run under ThreadSanitizer too, which sees every access.
TEST(MeterRing, ReaderGetsWholeSnapshotsWhileTheAudioSideWrites)
{
    constexpr int kBlocks = 400'000;
    constexpr int kLast = (kBlocks - 1) / PXMeterRing::kSnapshotInterval * PXMeterRing::kSnapshotInterval;
    PXMeterRing ring;
    ring.Reset(nullptr);
    std::atomic<bool> written{false};
    std::thread audio([&] {
        for (int b = 0; b < kBlocks; ++b) WriteBlock(ring, b);
        written = true;
    });
    int32_t previous = -1;
    int reads = 0, whole = 0;
    for (bool last = false; !last;) {
        last = written.load();
        const MeterSnapshot s = ring.Newest(kLongAfter);
        ++reads;
        if (s.time == 0 && s.position == 0 && !s.clockRunning) continue;  // nothing written yet
        ASSERT_TRUE(IsWhole(s));
        ASSERT_GE(s.position, previous);
        previous = s.position;
        ++whole;
    }
    audio.join();
    EXPECT_EQ(previous, kLast) << "the newest complete snapshot after " << reads << " reads";
    EXPECT_GT(whole, 0);
}

}  // namespace
