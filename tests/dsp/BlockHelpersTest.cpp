#include <gtest/gtest.h>

#include <cmath>

#include "DQBlockHelpers.h"

namespace {

TEST(DCBlocker, StepAndAlternatingInput)
{
    DCBlocker dc;
    EXPECT_FLOAT_EQ(dc.Tick(1.0f), 0.999827f);
    float y = 0.0f;
    for (int i = 0; i < 44100; ++i) y = dc.Tick(1.0f);
    EXPECT_LT(std::fabs(y), 0.01f) << "a constant decays toward 0";

    DCBlocker alt;
    float last = 0.0f;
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
    b.ProcessBlock(inPlace, inPlace);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], inPlace[i]);
}

TEST(DQVInterp, FirstTargetJumpsThenRampsOverOneBlock)
{
    DQVInterp r;
    DQSignal one(1.0f), out;
    r.SetTarget(0.5);
    r.Process(one, out);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(out[i], 0.5f);

    r.SetTarget(1.0);
    r.Process(one, out);
    for (uint32_t k = 0; k < DQBlockSize; ++k) ASSERT_FLOAT_EQ(out[k], 0.5f + (k + 1) * 0.5f / DQBlockSize);
    EXPECT_EQ(out[DQBlockSize - 1], 1.0f);

    DQSignal acc(2.0f);
    r.ProcessAdd(one, acc);
    EXPECT_EQ(acc[0], 3.0f);
}

TEST(DQVInterp, NewTargetMidRampRestartsFromTheValueReached)
{
    DQVInterp r;
    r.SetTarget(0.0);
    r.SetTarget(1.0);
    DQSignal one(1.0f), out;
    r.AdvanceBlock();  // the filters' whole-block step
    EXPECT_DOUBLE_EQ(r.value, 1.0);
    EXPECT_EQ(r.steps, 0);

    DQVInterp s;
    s.SetTarget(0.0);
    s.SetTarget(1.0);
    s.steps = 128;  // as if half the ramp had run
    s.value = 0.5;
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
    EXPECT_FLOAT_EQ(g.b, static_cast<float>(c - std::sqrt(c * c - 1.0)));
    EXPECT_FLOAT_EQ(g.a + g.b, 1.0f);

    // A gain at or below -1e-8 is not flushed; the target keeps pulling it only slowly.
    SmoothedGain neg(20.0);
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
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_FLOAT_EQ(add[i], into[i] + 1.0f);
    EXPECT_GT(into[DQBlockSize - 1], into[0]);
}

TEST(IsEqual, ComparesValues)
{
    int x = 0, y = 0;
    EXPECT_TRUE(IsEqual(&x, &x));
    EXPECT_TRUE(IsNotEqual(&x, &y));
    EXPECT_FALSE(IsEqual(1u, 2u));
}

}  // namespace
