#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "DQClockTicks.h"

namespace {

using TickAt = std::pair<int64_t, uint32_t>;  // (tick, samples rendered before it)

struct Walk {
    std::vector<std::pair<uint32_t, uint32_t>> stretches;  // (from, to) in call order
    std::vector<std::pair<int64_t, uint32_t>> ticks;        // (tick, samples rendered before it)
};

Walk WalkBlock(double position, double samplesPerTick)
{
    Walk w;
    uint32_t rendered = 0;
    DQClockTicks(position, samplesPerTick)
        .Run(
            [&](uint32_t from, uint32_t to) {
                w.stretches.emplace_back(from, to);
                rendered = to;
            },
            [&](int64_t t) { w.ticks.emplace_back(t, rendered); });
    return w;
}

// The stretches follow each other without a gap or an overlap and end with the block.
void ExpectWholeBlock(const Walk& w)
{
    ASSERT_FALSE(w.stretches.empty());
    uint32_t next = 0;
    for (auto [from, to] : w.stretches) {
        EXPECT_EQ(from, next);
        EXPECT_LE(from, to);
        next = to;
    }
    EXPECT_EQ(next, DQBlockSize);
}

TEST(ClockTicksTest, FirstTickAtTheCeilingThenEverySamplesPerTick)
{
    // 120 beats per minute: 918.75 samples per tick. Position 10.75: the first tick is 11, a
    // quarter tick (229.6875 samples) into the block.
    const Walk w = WalkBlock(10.75, 918.75);
    ExpectWholeBlock(w);
    ASSERT_EQ(w.ticks.size(), 1u);
    EXPECT_EQ(w.ticks[0], TickAt(11, 229));

    // 20 samples per tick from position -2.5: ticks -2, -1, 0, ... at 10, 30, 50, ... 250.
    const Walk fast = WalkBlock(-2.5, 20.0);
    ExpectWholeBlock(fast);
    ASSERT_EQ(fast.ticks.size(), 13u);
    for (size_t k = 0; k < fast.ticks.size(); ++k) {
        EXPECT_EQ(fast.ticks[k].first, -2 + static_cast<int64_t>(k));
        EXPECT_EQ(fast.ticks[k].second, 10 + 20 * k);
    }
}

TEST(ClockTicksTest, TickOnTheFirstSampleComesBeforeAnySampleAndBlockWithoutTickRendersWhole)
{
    const Walk onZero = WalkBlock(7.0, 918.75);
    ASSERT_EQ(onZero.ticks.size(), 1u);
    EXPECT_EQ(onZero.ticks[0], TickAt(7, 0));
    ExpectWholeBlock(onZero);

    const Walk none = WalkBlock(7.5, 918.75);  // next tick 459 samples away
    EXPECT_TRUE(none.ticks.empty());
    EXPECT_EQ(none.stretches, (std::vector<std::pair<uint32_t, uint32_t>>{{0, DQBlockSize}}));
}

TEST(ClockTicksTest, OneTickPerSampleAtMost)
{
    const Walk w = WalkBlock(0.0, 1.0);
    ExpectWholeBlock(w);
    ASSERT_EQ(w.ticks.size(), DQBlockSize);
    EXPECT_EQ(w.ticks.back(), TickAt(DQBlockSize - 1, DQBlockSize - 1));
}

TEST(ClockTicksTest, UnusableClockValuesRenderTheBlockWithoutTicks)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {
        {0.0, 0.0},  {0.0, -918.75}, {0.0, nan},  {0.0, inf}, {0.0, 0.999}, {0.0, 1e-300},
        {nan, 918.75}, {inf, 918.75}, {-inf, 918.75}, {1e300, 918.75}, {-1e19, 918.75},
    };
    for (auto [position, samplesPerTick] : cases) {
        const Walk w = WalkBlock(position, samplesPerTick);
        EXPECT_TRUE(w.ticks.empty()) << position << " " << samplesPerTick;
        EXPECT_EQ(w.stretches, (std::vector<std::pair<uint32_t, uint32_t>>{{0, DQBlockSize}}));
    }
    EXPECT_FALSE(DQClockTicks(nan, 918.75).IsTicking());
    EXPECT_EQ(DQClockTicks(nan, 918.75).FirstTick(), 0);
    // A usable position keeps its first tick even when the tick length is not usable.
    EXPECT_EQ(DQClockTicks(41.2, 0.0).FirstTick(), 42);
}

// The song position is a double a few roundings away from the tick it stands for: a tick that falls
// on a whole sample is applied on that sample whichever way the last bits of the position went,
// neither on the sample before nor in the block before.
TEST(ClockTicksTest, ATickOnAWholeSampleStaysOnItWhateverThePositionsLastBits)
{
    struct Case {
        double position;        // the exact position: its tick falls on a whole sample
        double samplesPerTick;
        TickAt tick;            // the first tick of the block and the sample it falls on
        size_t count;
    };
    const Case cases[] = {
        {4.0 - 91.0 / 918.75, 918.75, {4, 91}, 1},         // tick 4 at 3675 samples, 91 into block 14
        {9.0 - 255.0 / 918.75, 918.75, {9, 255}, 1},       // on the block's last sample
        {7680.0, 918.75, {7680, 0}, 1},                  // the recording's start after a pre-roll
        {7680.0 - 256.0 / 918.75, 918.75, {7680, DQBlockSize}, 0},  // not yet: the next block's first sample
        {-3.0 - 100.0 / 787.5, 787.5, {-3, 100}, 1},
        {2.0 - 1.0 / 3.0, 3.0, {2, 1}, 85},               // 85 ticks, each on a whole sample
    };
    for (const Case& c : cases) {
        for (int ulps = -4; ulps <= 4; ++ulps) {
            double position = c.position;
            for (int k = 0; k < std::abs(ulps); ++k)
                position = std::nextafter(position, ulps < 0 ? -1e300 : 1e300);
            SCOPED_TRACE(testing::Message() << "position " << c.position << " moved by " << ulps << " ulps");
            const Walk w = WalkBlock(position, c.samplesPerTick);
            ExpectWholeBlock(w);
            ASSERT_EQ(w.ticks.size(), c.count);
            if (c.count > 0) {
                EXPECT_EQ(w.ticks[0], c.tick);
            }
            for (size_t k = 1; k < w.ticks.size(); ++k)
                EXPECT_EQ(w.ticks[k].second, c.tick.second + static_cast<uint32_t>(static_cast<double>(k) * c.samplesPerTick)) << k;
        }
    }
}

TEST(ClockTicksTest, TicksAreCountedIn64BitsAndWrapIntoThePattern)
{
    // A clock that has run for a century at 120 bpm is past 2^32 ticks; it still steps exactly.
    const double position = 6.0e9 + 0.5;
    const Walk w = WalkBlock(position, 100.0);
    ASSERT_EQ(w.ticks.size(), 3u);
    EXPECT_EQ(w.ticks[0].first, 6000000001);
    EXPECT_EQ(w.ticks[0].second, 50u);

    EXPECT_EQ(DQClockTicks::Wrap(6000000001, 192), 6000000001 % 192);
    EXPECT_EQ(DQClockTicks::Wrap(-1, 192), 191);
    EXPECT_EQ(DQClockTicks::Wrap(-192, 192), 0);
    EXPECT_EQ(DQClockTicks::Wrap(-193, 96), 95);
    EXPECT_EQ(DQClockTicks::Wrap(std::numeric_limits<int64_t>::min(), 96),
              (std::numeric_limits<int64_t>::min() % 96 + 96) % 96);
}

}  // namespace
