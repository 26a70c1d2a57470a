#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DQDelayLine.h"

namespace {

DQSignal Numbered(float base)
{
    DQSignal s;
    for (uint32_t i = 0; i < DQBlockSize; ++i) s[i] = base + static_cast<float>(i);
    return s;
}

TEST(DQDelayLine, LengthIsWholeBlocksPlusTwo)
{
    struct Case {
        double seconds;
        uint32_t length;
    };
    const Case cases[] = {
        {0.0, 512},
        {1.0, 44544},   // 172 whole blocks, 68 samples dropped
        {11.0, 485376}, // 1894 whole blocks, 236 samples dropped
        {-5.0, 512},
        {std::numeric_limits<double>::quiet_NaN(), 512},
    };
    for (const Case& c : cases) {
        DQDelayLine d(c.seconds);
        EXPECT_EQ(d.Length(), c.length) << c.seconds;
        EXPECT_EQ(d.WritePosition(), 0u);
        for (uint32_t i = 0; i <= d.Length(); ++i) ASSERT_EQ(d.Buffer()[i], 0.0f) << "the guard is zeroed too";
    }
}

// After block k the write position is ((k + 1) * B) mod L; the guard changes only on writes at
// position 0, and then holds that block's first sample.
TEST(DQDelayLine, WritePositionCyclesAndGuardFollowsPositionZero)
{
    DQDelayLine d(0.006);  // 264 samples: one whole block, so three in all
    ASSERT_EQ(d.Length(), 3 * DQBlockSize);
    float guard = 0.0f;
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t before = d.WritePosition();
        d.WriteBlock(Numbered(1000.0f * (k + 1)));
        if (before == 0) guard = 1000.0f * (k + 1);
        ASSERT_EQ(d.WritePosition(), ((k + 1) * DQBlockSize) % d.Length()) << k;
        ASSERT_EQ(d.Buffer()[d.Length()], guard) << k;
    }
}

// Whatever delay the caller passes, a fixed-delay read stays inside the line and returns
// samples it holds.
TEST(DQDelayLine, ReadBlockStaysInsideTheBufferWhateverTheDelay)
{
    DQDelayLine d(0.0);
    d.WriteBlock(Numbered(1.0f));
    d.WriteBlock(Numbered(1.0f));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double delay : {0.0, -1.0, -1e-9, 1e-9, 1e12, -1e12, inf, -inf, nan, 511.9999 / DQSampleRate}) {
        DQSignal out;
        d.ReadBlock(out, delay);
        for (uint32_t i = 0; i < DQBlockSize; ++i)
            ASSERT_TRUE(out[i] >= 1.0f && out[i] <= 256.0f) << "delay " << delay;
    }
}

// A rate or a delay that is not a number must not leave the caller's delay unusable.
TEST(DQDelayLine, ReadAtRateLeavesAFiniteDelay)
{
    DQDelayLine d(0.1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double delay, rate, after;
    };
    const Case cases[] = {
        {0.05, nan, 0.05},
        {0.05, inf, 0.05},
        {0.05, -inf, 0.05},
        {nan, 1.0, 0.0},
        {inf, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        double delay = c.delay;
        DQSignal out;
        d.ReadAtRate(out, delay, c.rate);
        EXPECT_DOUBLE_EQ(delay, c.after) << c.delay << " at rate " << c.rate;
    }
}

TEST(DQDelayLine, ClearZeroesTheGuardToo)
{
    DQDelayLine d(0.0);
    d.WriteBlock(DQSignal(1.0f));
    EXPECT_EQ(d.Buffer()[d.Length()], 1.0f);
    d.Clear();
    for (uint32_t i = 0; i <= d.Length(); ++i) ASSERT_EQ(d.Buffer()[i], 0.0f);
}

TEST(DQDelayLine, ReadAtRateOneKeepsTheDelay)
{
    DQDelayLine d(0.1);
    for (int k = 0; k < 3; ++k) d.WriteBlock(Numbered(1000.0f * k));
    double delay = DQBlockSize / DQSampleRate;  // exactly the last block written
    DQSignal out;
    d.ReadAtRate(out, delay, 1.0);
    EXPECT_DOUBLE_EQ(delay, DQBlockSize / DQSampleRate);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_FLOAT_EQ(out[i], 2000.0f + i);
}

TEST(DQDelayLine, ReadAtRateTwoShrinksTheDelayByOneBlock)
{
    DQDelayLine d(0.1);
    double delay = 0.05;
    DQSignal out;
    d.ReadAtRate(out, delay, 2.0);
    EXPECT_NEAR(delay, 0.05 - DQBlockSize / DQSampleRate, 1e-12);
}

TEST(DQDelayLine, ReadAtRateStaysInsideTheBufferWhateverTheArguments)
{
    DQDelayLine d(0.0);  // 512 samples
    for (int k = 0; k < 2; ++k) d.WriteBlock(Numbered(1.0f));
    const double rates[] = {1.0, 0.5, 3.7, 600.0, 1e9, -1.0, -700.0, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    const double delays[] = {0.0, 1e-3, 100.0, -3.0, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN()};
    for (double rate : rates)
        for (double delay0 : delays) {
            double delay = delay0;
            DQSignal out;
            d.ReadAtRate(out, delay, rate);  // ASan reports any read outside the buffer
            for (uint32_t i = 0; i < DQBlockSize; ++i)
                ASSERT_TRUE(std::isfinite(out[i]) && out[i] >= 0.0f && out[i] <= 256.0f)
                    << "rate " << rate << " delay " << delay0;
        }
}

TEST(DQDelayLine, WriteAndReadBlock)
{
    DQDelayLine d(0.0);  // two blocks
    d.WriteBlock(Numbered(0.0f));
    EXPECT_EQ(d.WritePosition(), DQBlockSize);
    EXPECT_EQ(d.Buffer()[d.Length()], 0.0f);
    d.WriteBlock(Numbered(500.0f));
    EXPECT_EQ(d.WritePosition(), 0u);
    d.WriteBlock(Numbered(9000.0f));
    EXPECT_EQ(d.Buffer()[d.Length()], 9000.0f) << "the guard follows writes at position 0";

    DQSignal out;
    d.ReadBlock(out, DQBlockSize / DQSampleRate);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], 9000.0f + i);

    // Half a sample more delay interpolates, across the wrap through the guard entry.
    d.ReadBlock(out, (DQBlockSize + 0.5) / DQSampleRate);
    EXPECT_FLOAT_EQ(out[0], (755.0f + 9000.0f) / 2.0f);
    EXPECT_FLOAT_EQ(out[1], 9000.5f);
}

}  // namespace
