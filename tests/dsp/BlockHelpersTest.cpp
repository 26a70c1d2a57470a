/*
 * Tests the block helpers: the DC blocker, the DQVInterp ramp, the SmoothedGain one-pole smoother
 * and IsEqual. Each block form is checked against a reference that steps one sample at a time, and
 * in-place runs are checked against runs on separate buffers. Edge inputs are covered too: a
 * mid-ramp retarget, flushing gains near zero, and float values at rest compared bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "DQBlockHelpers.h"
#include "DQFlushToZeroGuard.h"

namespace {

TEST(DCBlocker, StepAndAlternatingInput)
{
    DCBlocker dc;
    // A unit step comes out just below 1 on its first sample and then decays toward zero.
    EXPECT_FLOAT_EQ(dc.Tick(1.0f), 0.999827f);
    float y = 0.0f;
    for (int i = 0; i < 44100; ++i) y = dc.Tick(1.0f);
    EXPECT_LT(std::fabs(y), 0.01f) << "a constant decays toward 0";

    DCBlocker alt;
    float last = 0.0f;
    // Input alternating +1 and -1 is the fastest signal possible, so its output should keep its
    // full size.
    for (int i = 0; i < 1000; ++i) last = alt.Tick(i % 2 ? -1.0f : 1.0f);
    EXPECT_NEAR(std::fabs(last), 1.0f, 0.001f) << "half the sample rate passes at unit gain";
}

TEST(DCBlocker, InPlaceEqualsSeparateBuffers)
{
    DQSignal in;
    for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = std::sin(0.1f * i) + 0.3f;
    DCBlocker a, b;
    DQSignal out, inPlace(in);
    a.ProcessBlock(in, out);
    // Both blockers start from fresh state, so any difference would come from the in-place run
    // aliasing its input.
    b.ProcessBlock(inPlace, inPlace);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], inPlace[i]);
}

TEST(DQVInterp, FirstTargetJumpsThenRampsOverOneBlock)
{
    DQVInterp r;
    DQSignal one(1.0f), out;
    // The first SetTarget jumps straight to the value without a ramp, so every sample is 0.5 times
    // 1.
    r.SetTarget(0.5);
    r.Process(one, out);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], 0.5f);

    r.SetTarget(1.0);
    r.Process(one, out);
    // A later target ramps linearly over one block: sample k is 0.5 + (k + 1) * 0.5 / DQBlockSize,
    // so k = 0 is just above 0.5 and the last sample lands exactly on 1.0.
    for (uint32_t k = 0; k < DQBlockSize; ++k) ASSERT_FLOAT_EQ(out[k], 0.5f + (k + 1) * 0.5f / DQBlockSize);
    EXPECT_EQ(out[DQBlockSize - 1], 1.0f);

    DQSignal acc(2.0f);
    r.ProcessAdd(one, acc);
    // The ramp has ended, so ProcessAdd adds 1 * 1.0 to the 2.0 already there.
    EXPECT_EQ(acc[0], 3.0f);
}

TEST(DQVInterp, NewTargetMidRampRestartsFromTheValueReached)
{
    DQVInterp r;
    r.SetTarget(0.0);
    r.SetTarget(1.0);
    DQSignal one(1.0f), out;
    // AdvanceBlock runs a whole block's ramp at once: the value ends on the target and no steps
    // remain.
    r.AdvanceBlock();  // the filters' whole-block step
    EXPECT_DOUBLE_EQ(r.value, 1.0);
    EXPECT_EQ(r.steps, 0);

    DQVInterp s;
    s.SetTarget(0.0);
    s.SetTarget(1.0);
    s.steps = 128;  // as if half the ramp had run
    s.value = 0.5;
    // Retargeting restarts the ramp from the value reached, 0.5, over a full block, so the
    // increment is -0.5 / DQBlockSize.
    s.SetTarget(0.0);
    EXPECT_EQ(s.steps, static_cast<int32_t>(DQBlockSize));
    EXPECT_DOUBLE_EQ(s.increment, -0.5 / DQBlockSize);
    s.Process(one, out);
    EXPECT_NEAR(out[DQBlockSize - 1], 0.0f, 1e-7);
}

TEST(SmoothedGain, FallsToExactZero)
{
    SmoothedGain g(20.0);
    g.gain = 1.0f;
    g.SetTarget(0.0);
    DQSignal x(1.0f);
    int blocks = 0;
    // The block cap makes a gain that never reaches zero fail the test instead of looping forever.
    while (g.gain != 0.0f && blocks < 10000) {
        x.Fill(1.0f);
        g.Process(x);
        ++blocks;
    }
    EXPECT_EQ(g.gain, 0.0f);
    EXPECT_LT(blocks, 10000);
    EXPECT_LT(x[DQBlockSize - 1], 1e-7f);
}

TEST(SmoothedGain, CoefficientsAndFlushBounds)
{
    SmoothedGain g(20.0);
    const double w = 125.663704 / 44100.0;
    const double c = 2.0 - std::cos(w);
    // The pole b is the root c - sqrt(c*c - 1), and a + b = 1 makes the gain settle exactly on its
    // target.
    EXPECT_FLOAT_EQ(g.b, static_cast<float>(c - std::sqrt(c * c - 1.0)));
    EXPECT_FLOAT_EQ(g.a + g.b, 1.0f);

    // A gain at or below -1e-8 is not flushed; the target keeps pulling it only slowly.
    SmoothedGain neg(20.0);
    // With a = 0 and b = 1 the gain never changes by itself, so only the flush can alter it. -1e-8
    // lies outside the band (-1e-8, 1e-7) and is kept, while 9e-8 lies inside it and becomes 0.
    neg.a = 0.0f;
    neg.b = 1.0f;
    neg.gain = -1e-8f;
    DQSignal x(1.0f);
    neg.Process(x);
    EXPECT_EQ(neg.gain, -1e-8f);
    neg.gain = 9e-8f;
    neg.Process(x);
    EXPECT_EQ(neg.gain, 0.0f);
}

TEST(SmoothedGain, IntoAndAddForms)
{
    SmoothedGain a(5.0), b(5.0);
    a.SetTarget(1.0);
    b.SetTarget(1.0);
    DQSignal in(2.0f), into, add(1.0f);
    a.ProcessInto(in, into);
    b.ProcessAdd(in, add);
    // Both smoothers start from the same state, so the add form must equal the into form plus the
    // preset 1.0.
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_FLOAT_EQ(add[i], into[i] + 1.0f);
    EXPECT_GT(into[DQBlockSize - 1], into[0]);
}

// The block forms skip the per-sample arithmetic once a ramp has run out or a smoother stands
// still; the samples must be those of stepping through every sample.
TEST(DQVInterp, BlockFormsEqualStepping)
{
    DQSignal in, out, add(0.25f);
    for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = std::sin(0.37f * i) * 0.9f;
    // The step counts cover a negative count, an ended ramp, a single step, a partial ramp and a
    // full block.
    for (int32_t steps : {-1, 0, 1, 100, 255, 256}) {
        DQVInterp r;
        r.SetTarget(0.3);
        r.steps = steps;
        r.increment = 0.1 / 7.0;
        DQVInterp s = r, t = r, u = r;
        r.Process(in, out);
        s.ProcessAdd(in, add.Fill(0.25f));
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            t.Step();
            // The reference multiplies in double and rounds once to float, which is what the block
            // forms must reproduce.
            ASSERT_EQ(out[i], static_cast<float>(in[i] * t.value)) << steps << " " << i;
            ASSERT_EQ(add[i], static_cast<float>(0.25f + in[i] * t.value)) << steps << " " << i;
        }
        EXPECT_EQ(r.value, t.value);
        EXPECT_EQ(r.steps, t.steps);
        EXPECT_EQ(s.value, t.value);
        u.AdvanceBlock();
        EXPECT_EQ(u.steps, t.steps);

        // In place, the same samples.
        DQVInterp w = u;
        w.steps = steps;
        w.value = 0.3;
        DQSignal x(in), y;
        // A temporary copy renders to separate buffers, so w's own state is left untouched for the
        // in-place run.
        DQVInterp(w).Process(in, y);
        w.Process(x, x);
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(x[i], y[i]) << steps << " " << i;
    }
}

// A ramp at rest whose value is a float multiplies in float: the samples must be those of the
// double product rounded to float, bit for bit, also for zeros, tiny and huge samples, infinities
// and NaN, with and without flushing denormals.
TEST(DQVInterp, FloatValuedGainAtRestEqualsTheDoubleProduct)
{
    const float edges[] = {0.0f, -0.0f, 1e-45f, -1e-40f, 1.1754942e-38f, 3.4e38f, -3.4e38f, 1.0f, -0.7f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    DQSignal in;
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        in[i] = i < std::size(edges) ? edges[i] : std::ldexp(std::sin(0.91f * i), static_cast<int>(i % 300) - 150);
    const auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        // Every NaN is mapped to one pattern, so a difference in NaN payload alone does not fail
        // the comparison.
        return std::isnan(x) ? 0x7fc00000u : b;
    };
    for (const bool flush : {false, true}) {
        // The guard flushes denormals only during the second pass and is released when that pass's
        // scope ends.
        std::optional<DQFlushToZeroGuard> guard;
        if (flush) guard.emplace();
        for (double gain : {0.0, -0.0, 1.0, 0.5, -3.0, 1.2071068286895752, 0x1p-100, 0x1.5p100}) {
            // Each gain must be exactly representable as a float, because the float path is only
            // taken at rest for such gains.
            ASSERT_EQ(static_cast<double>(static_cast<float>(gain)), gain);
            DQVInterp ramp;
            ramp.SetTarget(gain);
            DQSignal out;
            ramp.Process(in, out);
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                // volatile forces the product to be stored as a double before it is rounded to
                // float.
                const volatile double product = static_cast<double>(in[i]) * gain;  // kept in double
                ASSERT_EQ(bits(out[i]), bits(static_cast<float>(product))) << flush << " " << gain << " " << i;
            }
        }
    }
}

TEST(SmoothedGain, SettledBlocksEqualStepping)
{
    // A reference that steps through every sample as the smoother is defined.
    struct Reference {
        float gain, a, b, target;
        float Run(const DQSignal& in, DQSignal& out)
        {
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                const double g = static_cast<double>(a) * target + static_cast<double>(b) * gain;
                gain = static_cast<float>(g);
                out[i] = static_cast<float>(in[i] * g);
            }
            // The flush band here is the same one the bounds test above relies on.
            if (gain > -1e-8f && gain < 1e-7f) gain = 0.0f;
            return gain;
        }
    };
    DQSignal in, out, expected;
    for (uint32_t i = 0; i < DQBlockSize; ++i) in[i] = std::cos(0.11f * i);
    for (double target : {1.0, 0.3, 0.0, -0.5}) {
        SmoothedGain g(5.0);
        g.SetTarget(target);
        Reference ref{g.gain, g.a, g.b, g.target};
        // Through the glide into the point where the gain stands still, and on.
        for (int block = 0; block < 600; ++block) {
            g.ProcessInto(in, out);
            ref.Run(in, expected);
            ASSERT_EQ(g.gain, ref.gain) << target << " block " << block;
            for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], expected[i]) << target << " block " << block;
        }
    }
}

TEST(IsEqual, ComparesValues)
{
    int x = 0, y = 0;
    // The pointers are compared as addresses: x and y both hold 0, yet the two pointers are not
    // equal.
    EXPECT_TRUE(IsEqual(&x, &x));
    EXPECT_TRUE(IsNotEqual(&x, &y));
    EXPECT_FALSE(IsEqual(1u, 2u));
}

}  // namespace
