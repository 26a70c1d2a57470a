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
    EXPECT_EQ(DQDelayLine(0.0).Length(), 2 * DQBlockSize);
    EXPECT_EQ(DQDelayLine(11.0).Length(), 1896 * DQBlockSize);
    EXPECT_EQ(DQDelayLine(-5.0).Length(), 2 * DQBlockSize);
    EXPECT_EQ(DQDelayLine(std::numeric_limits<double>::quiet_NaN()).Length(), 2 * DQBlockSize);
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
