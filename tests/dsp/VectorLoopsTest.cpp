// The vectorised block loops against plain scalar loops written from the same formulas: each
// sample must be bit for bit what the scalar expression gives.
#include <gtest/gtest.h>

#include <cstring>

#include "DQBlockHelpers.h"
#include "NoiseGenerator.h"

namespace {

// memcmp compares the stored bits, so 0.0f and -0.0f count as different and equal NaN patterns
// count as the same, unlike ==.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(VectorLoops, NoiseJumpsAheadExactly)
{
    for (uint32_t seed : {0u, 1u, 0x12340000u, 0xffffffffu, 0x7fff0000u}) {
        NoiseGenerator vector(seed, -1.0, 2.0), scalar(seed, -1.0, 2.0);
        for (int block = 0; block < 3; ++block) {
            DQSignal out, added(0.25f);
            // The seed before the block lets a fresh generator, again, replay the same block
            // through AddTo.
            const uint32_t start = vector.seed;
            vector.Process(out);
            NoiseGenerator again(start, -1.0, 2.0);
            again.AddTo(added);
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                // Worked in double and rounded to float once. For example, NextBits 16384 gives
                // 16384 / 32768 × 2 - 1 = 0.0, and 0 gives -1.0.
                const double v = scalar.NextBits() * (1.0 / 32768.0) * 2.0 + -1.0;
                ASSERT_TRUE(SameBits(out[i], static_cast<float>(v))) << seed << " " << i;
                // Every sample of added starts at 0.25, so AddTo must equal float(0.25 + v), with
                // the sum taken in double.
                ASSERT_TRUE(SameBits(added[i], static_cast<float>(0.25f + v))) << seed << " " << i;
            }
            // After one Process, the vectorised state must have moved exactly DQBlockSize steps.
            EXPECT_EQ(vector.seed, scalar.seed);
            EXPECT_EQ(again.seed, scalar.seed);
        }
    }
}

// The smoother's settled fast path equals the sample-by-sample one-pole, through changes of target,
// a settle, and a decay to zero.
TEST(VectorLoops, SmoothedGainFastPathEqualsTheOnePole)
{
    SmoothedGain fast(20.0);
    // The reference keeps its gain in float between samples, so each step starts from the rounded
    // value, as the smoother's does.
    float gain = 0.0f;  // the reference one-pole
    DQSignal in;
    // The input repeats 17 values from -0.8 to 0.8.
    for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = static_cast<float>(i % 17) * 0.1f - 0.8f;
    int settledBlocks = 0;
    for (int block = 0; block < 400; ++block) {
        if (block == 0) fast.SetTarget(0.5);
        if (block == 150) fast.SetTarget(0.125);
        if (block == 300) fast.SetTarget(0.0);
        DQSignal out;
        fast.ProcessInto(in, out);
        bool changed = false;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            // The smoother's own coefficients a and b are used, so only its loop is under test.
            const double g = static_cast<double>(fast.a) * fast.target + static_cast<double>(fast.b) * gain;
            // A block in which no sample moves the float gain counts as settled.
            changed |= static_cast<float>(g) != gain;
            gain = static_cast<float>(g);
            ASSERT_TRUE(SameBits(out[i], static_cast<float>(in[i] * g))) << block << " " << i;
        }
        // At the block's end, gains in (-1e-8, 1e-7) are snapped to exactly zero. fast.gain must
        // show the same, so the decay toward 0 ends at 0.
        if (gain > -1e-8f && gain < 1e-7f) gain = 0.0f;
        ASSERT_EQ(fast.gain, gain) << block;
        settledBlocks += changed ? 0 : 1;
    }
    // More than 200 of the 400 blocks must be unchanged, so the settled path really runs.
    EXPECT_GT(settledBlocks, 200) << "the gain settles between the changes";
}

TEST(VectorLoops, RampAtRestAndMoving)
{
    DQVInterp ramp;
    // The first target is taken at once: the first block is scaled by a constant 0.75, with no
    // ramp.
    ramp.SetTarget(0.75);
    DQSignal in, out(1.0f);
    for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = static_cast<float>(i) * 0.01f - 1.0f;
    // ProcessAdd adds into out, whose samples all start at 1.0.
    ramp.ProcessAdd(in, out);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(SameBits(out[i], static_cast<float>(1.0f + in[i] * 0.75)));
    ramp.SetTarget(-0.25);
    double value = 0.75;
    // The value is stepped before each sample is used, so the first sample already takes 0.75 +
    // increment and the last reaches -0.25.
    const double increment = (-0.25 - 0.75) / DQBlockSize;
    ramp.Process(in, out);
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        value += increment;
        ASSERT_TRUE(SameBits(out[i], static_cast<float>(in[i] * value))) << i;
    }
}

}  // namespace
