/*
 * Tests DQGrainEnvelope. Setup splits a duration in milliseconds into attack, sustain and decay
 * sample counts, and takes an amplitude, left and right gains and an onset in samples. Process
 * asks its callback for a source block only once the onset is reached, adds the enveloped source
 * into both blocks, and reports whether the grain still sounds. Render drives one grain block by
 * block and keeps only what was added. The tests check that output against a reference trapezoid,
 * against the pan table's gains, and against arguments no formula can bear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DQGrainEnvelope.h"
#include "GrainPanTable.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A source that changes every sample, so that a misaligned envelope shows.
float Source(uint64_t t) { return 1.0f + static_cast<float>(t % 256) / 256.0f; }

struct Rendered {
    std::vector<float> left, right;  // all blocks, 0.25 before the grain added into them
    int fills = 0;                   // source blocks requested
    int blocksActive = 0;            // blocks after which the grain still sounded
};

Rendered Render(DQGrainEnvelope& env, int blocks)
{
    Rendered run;
    DQSignal source;
    for (int b = 0; b < blocks; ++b) {
        DQSignal left(0.25f), right(0.25f);
        const bool active = env.Process(
            [&]() -> const DQSignal& {
                ++run.fills;
                for (uint32_t i = 0; i < DQBlockSize; ++i) source[i] = Source(static_cast<uint64_t>(b) * DQBlockSize + i);
                return source;
            },
            left, right);
        EXPECT_EQ(active, env.IsActive());
        if (active) ++run.blocksActive;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            run.left.push_back(left[i] - 0.25f);
            run.right.push_back(right[i] - 0.25f);
        }
    }
    return run;
}

TEST(DQGrainEnvelope, TrapezoidFromTheDraws)
{
    struct Case {
        double ms, ratio, skew, amplitude;
        float left, right;
        uint32_t onset;
        uint32_t attack, sustain, decay;  // expected lengths, samples
    };
    // The expected counts fit sustain = trunc(ratio × n) and attack = trunc(skew × (n − sustain)),
    // where n is the whole samples. For example, 20 ms is 882 samples, so sustain is 264, attack
    // is trunc(0.25 × 618) = 154 and decay is 464.
    const Case cases[] = {
        {1.0, 0.5, 0.5, 1.0, 1.0f, 0.5f, 10, 11, 22, 11},           // n = 44.1
        {20.0, 0.3, 0.25, 0.8, 0.5f, 1.2f, 700, 154, 264, 464},     // waits two blocks, spans four
        {5.0, 0.5, 0.0, 0.6, 1.0155f, 0.016f, 0, 0, 110, 110},       // no attack: starts at full level
        {10.0, 0.0, 1.0, 1.0, 1.0f, 1.0f, 255, 441, 0, 0},          // attack only: ends right after it
        {10.0, 0.9, 0.5, 1.0, 1.2f, 0.5f, 3, 22, 396, 23},
    };
    for (const Case& c : cases) {
        DQGrainEnvelope env;
        EXPECT_FALSE(env.IsActive());
        env.Setup(c.ms, c.ratio, c.skew, c.amplitude, c.left, c.right, c.onset);
        EXPECT_EQ(env.attack, c.attack) << c.ms;
        EXPECT_EQ(env.sustain, c.sustain) << c.ms;
        EXPECT_EQ(env.decay, c.decay) << c.ms;
        EXPECT_EQ(env.state, DQGrainEnvelope::Start);

        // This renders two blocks past the one holding the grain's start, so the grain is seen to
        // finish. In the first case, 10 + 44 samples gives 0 + 2 blocks.
        const int blocks = static_cast<int>((c.onset + c.attack + c.sustain + c.decay) / DQBlockSize) + 2;
        const Rendered run = Render(env, blocks);
        EXPECT_FALSE(env.IsActive());
        // With 256-sample blocks, an onset of 700 leaves 2 whole blocks before the grain, and the
        // source is not requested during them.
        EXPECT_EQ(run.fills, blocks - static_cast<int>(c.onset / DQBlockSize)) << c.ms;  // none while waiting

        // The reference trapezoid: up from 0 in `attack` steps, flat, down in `decay` steps.
        const double peak = c.amplitude * c.left;
        const uint64_t end = c.onset + c.attack + c.sustain + c.decay;
        for (uint64_t t = 0; t < run.left.size(); ++t) {
            double e = 0.0;
            if (t >= c.onset && t < end) {
                const uint64_t j = t - c.onset;
                // The ramp is 0 on the onset sample itself. With no attack the grain starts at
                // full level.
                if (j < c.attack) e = peak * j / c.attack;
                else if (j < c.attack + c.sustain) e = peak;
                else e = peak - peak * (j - c.attack - c.sustain) / c.decay;
            }
            const double expected = Source(t) * e;
            ASSERT_NEAR(run.left[t], expected, 1e-4) << c.ms << " ms, sample " << t;
            ASSERT_NEAR(run.right[t], expected * c.right / c.left, 1e-4) << c.ms << " ms, sample " << t;
        }
        // The grain reports itself sounding up to the block that holds its last sample.
        EXPECT_EQ(run.blocksActive, static_cast<int>((end - 1) / DQBlockSize)) << c.ms;
    }
}

TEST(DQGrainEnvelope, PannedGrainGetsThePanGains)
{
    // A grain drawn at 0.75 sounds at about 0.5 on the left and 1.207 on the right.
    float l = 0.0f, r = 0.0f;
    GrainPanTable::Instance().Gains(0.75, l, r);
    DQGrainEnvelope env;
    env.Setup(4.0, 0.5, 0.5, 1.0, l, r, 0);
    EXPECT_NEAR(env.rightRatio, 1.2071f / 0.5f, 1e-3);
    // By the same rule, 4 ms is 176 samples: sustain is 88 and each ramp is 44. Samples 44 to 131
    // are therefore at full level.
    ASSERT_EQ(env.attack, 44u);  // sample 50 lies in the sustain
    const Rendered run = Render(env, 1);
    EXPECT_NEAR(run.left[50] / Source(50), 0.5f, 1e-4);
    EXPECT_NEAR(run.right[50] / Source(50), 1.2071f, 1e-3);
}

TEST(DQGrainEnvelope, ValuesNoFormulaCanBearStillGiveASoundGrain)
{
    struct Case {
        double ms, ratio, skew, amplitude, left, right;
    };
    const Case cases[] = {
        {kNaN, 0.5, 0.5, 1.0, 1.0, 1.0},    {-5.0, 0.5, 0.5, 1.0, 1.0, 1.0},  {kInf, 0.5, 0.5, 1.0, 1.0, 1.0},
        {1e30, 0.5, 0.5, 1.0, 1.0, 1.0},    {10.0, kNaN, kNaN, 1.0, 1.0, 1.0}, {10.0, 5.0, -2.0, 1.0, 1.0, 1.0},
        {10.0, -1.0, 7.0, 1.0, 1.0, 1.0},   {10.0, 0.5, 0.5, kNaN, 1.0, 1.0},  {10.0, 0.5, 0.5, 1.0, 0.0, 1.0},
        {10.0, 0.5, 0.5, 1.0, kNaN, 1.0},   {10.0, 0.5, 0.5, 1.0, 1.0, kInf}, {10.0, 0.5, 0.5, kInf, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        DQGrainEnvelope env;
        env.Setup(c.ms, c.ratio, c.skew, c.amplitude, static_cast<float>(c.left), static_cast<float>(c.right), 0);
        const uint64_t total = static_cast<uint64_t>(env.attack) + env.sustain + env.decay;
        // Whatever the inputs, the three counts together must fit in a signed 32-bit value.
        EXPECT_LE(total, 2147483647u) << c.ms;
        const Rendered run = Render(env, 4);
        for (size_t t = 0; t < run.left.size(); ++t) {
            ASSERT_TRUE(std::isfinite(run.left[t]) && std::isfinite(run.right[t])) << c.ms << " " << c.left;
            // Source stays below 2, so this bound requires a level of at most 1, even with an
            // infinite amplitude or gain.
            ASSERT_LE(std::fabs(run.left[t]), 2.0f);
        }
        // Only a grain that fits in the first 3 of the 4 rendered blocks from onset 0 must have
        // ended. Longer grains may still sound.
        if (total <= 3 * DQBlockSize) {
            EXPECT_FALSE(env.IsActive()) << c.ms;
        }
    }
}

}  // namespace
