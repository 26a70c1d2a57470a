#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DQBlockHelpers.h"
#include "DQBlockSweep.h"
#include "DQDelayLine.h"
#include "DQDynSigContext.h"
#include "DQFiniteState.h"
#include "NoiseFloorInput.h"
#include "NoiseGenerator.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A block with one NaN, then a clean block: the second comes out finite from every block helper
// that keeps state.
TEST(FiniteState, OneBadSampleSpoilsAtMostItsBlock)
{
    for (float bad : {kNan, kInf, -kInf}) {
        DQSignal spoiled(0.25f), clean(0.25f), out;
        spoiled[100] = bad;

        DCBlocker dc;
        dc.ProcessBlock(spoiled, out);
        dc.ProcessBlock(clean, out);
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(out[i])) << bad;

        SmoothedGain gain(20.0);
        gain.SetTarget(bad);
        gain.ProcessInto(clean, out);
        gain.SetTarget(0.5);
        gain.ProcessInto(clean, out);
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(out[i])) << bad;

        DQDynSigContext::OutletLimiter::Record limiter;
        limiter.gain = bad;
        DQDynSigContext::OutletLimiter::Process(limiter, clean, out);
        DQDynSigContext::OutletLimiter::Process(limiter, clean, out);
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(out[i])) << bad;
        EXPECT_EQ(limiter.state, 0);

        NoiseGenerator noise = NoiseGenerator::NoiseFloor();
        DCBlocker inline_;
        AddNoiseFloorAndBlockDC(noise, inline_, spoiled, out);
        AddNoiseFloorAndBlockDC(noise, inline_, clean, out);
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(out[i])) << bad;
    }
}

TEST(FiniteState, KeepStatesFiniteResetsOnlyWhatIsNotFinite)
{
    float a = kNan, b = 0.5f;
    double c = -kInf;
    DCBlocker dc;
    dc.previousOutput = 0.75f;
    DCBlocker broken;
    broken.previousInput = kInf;
    broken.previousOutput = 0.5f;
    KeepStatesFinite(a, b, c, dc, broken);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.5f);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(dc.previousOutput, 0.75f);
    EXPECT_EQ(broken.previousInput, 0.0f);
    EXPECT_EQ(broken.previousOutput, 0.0f);
}

// A delay line stores non-finite samples as silence, so that a feedback path through it never
// brings them round again.
TEST(FiniteState, DelayLineStoresNonFiniteSamplesAsSilence)
{
    DQDelayLine line(0.0);
    DQSignal in(0.5f), out;
    in[0] = kNan;
    in[1] = kInf;
    in[2] = -kInf;
    line.WriteBlock(in);
    line.ReadBlock(out, DQBlockSize / DQSampleRate);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.5f);
    EXPECT_EQ(line.Buffer()[line.Length()], 0.0f) << "the guard copy of entry 0";
}

// Next gives the values Process writes; SkipBlock moves on by exactly one block of them.
TEST(NoiseGeneratorBlocks, NextProcessAndSkipBlockAgree)
{
    NoiseGenerator a(0x12340000u, -1.0, 2.0), b = a, c = a;
    DQSignal block;
    a.Process(block);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(b.Next(), block[i]) << i;
    c.SkipBlock();
    EXPECT_EQ(c.seed, b.seed);
    a.Process(block);
    EXPECT_EQ(c.Next(), block[0]);

    NoiseGenerator floor = NoiseGenerator::NoiseFloor();
    EXPECT_EQ(floor.seed, NoiseGenerator::TimeSeed());
    for (int i = 0; i < 100000; ++i) {
        const float v = floor.Next();
        ASSERT_GE(v, -3.0517578125e-08f);
        ASSERT_LT(v, 3.0517578125e-08f);
    }
}

// The sweep starts at the middle, rises first, and at Rate Hz completes a cycle in
// DQSampleRate / (DQBlockSize x Rate) ticks.
TEST(BlockSweep, StartsAtTheMiddleAndCyclesAtTheRate)
{
    DQBlockSweep sweep;
    sweep.SetRate(DQSampleRate / DQBlockSize / 64.0);  // 64 ticks per cycle
    EXPECT_FLOAT_EQ(sweep.Tick(), 0.5f);
    float highest = 0.0f, lowest = 1.0f;
    int highestAt = 0, lowestAt = 0;
    for (int t = 1; t <= 64; ++t) {
        const float s = sweep.Tick();
        if (s > highest) {
            highest = s;
            highestAt = t;
        }
        if (s < lowest) {
            lowest = s;
            lowestAt = t;
        }
    }
    EXPECT_EQ(highestAt, 16);
    EXPECT_EQ(lowestAt, 48);
    EXPECT_FLOAT_EQ(highest, 1.0f);
    EXPECT_NEAR(lowest, 0.0f, 1e-7f);
    for (double rate : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        sweep.SetRate(rate);
        const float s = sweep.Tick();
        EXPECT_TRUE(s >= 0.0f && s <= 1.0f) << rate;
    }
}

}  // namespace
