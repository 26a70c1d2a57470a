#include <gtest/gtest.h>

#include <cmath>

#include "EffectRig.h"
#include "PXDediDiravo.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

class BitCrusherTest : public testing::Test {
protected:
    // The output for one block holding `x` in every sample.
    float Crush(float x)
    {
        const auto out = rig.Run({Signal(DQBlockSize, x)}, DQBlockSize)[0];
        return out.back();
    }

    PXDediDiravo* crusher = new PXDediDiravo();
    EffectRig rig{crusher};
};

// 24 bits at gain 1: steps of 2^-23, truncated toward zero, clipped at +1.0 and at
// -8388607 / 8388608; loud samples, infinities and NaN from either side land on a limit or on 0,
// never on the opposite limit.
TEST_F(BitCrusherTest, QuantisesAndClipsAtTheIntegerLimits)
{
    rig.Feed(0);
    const double step = 1.0 / 8388608.0;
    struct Case {
        float in;
        double out;
    };
    const Case cases[] = {
        {0.3f, std::trunc(0.3f * 8388608.0) * step},
        {-0.3f, -std::trunc(0.3f * 8388608.0) * step},
        {1.0f, 1.0},
        {1.5f, 1.0},
        {-1.0f, -8388607.0 * step},
        {-1.5f, -8388607.0 * step},
        {1e6f, 1.0},
        {3e38f, 1.0},
        {HUGE_VALF, 1.0},
        {-HUGE_VALF, -8388607.0 * step},
        {std::nanf(""), 0.0},
        {1.4e-45f, 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(Crush(c.in), static_cast<float>(c.out)) << c.in;
}

// BitDepth 1 at gain 1 gives a scale of 1: inputs in (-1, 1) become 0. Raising the gain makes the
// steps finer without changing the level, and moves the clipping point down.
TEST_F(BitCrusherTest, BitDepthAndGainSetTheStep)
{
    rig.Feed(0);
    crusher->BitDepth.Set(1.0);
    EXPECT_EQ(Crush(0.99f), 0.0f);
    EXPECT_EQ(Crush(-0.99f), 0.0f);
    EXPECT_EQ(Crush(1.0f), 1.0f);
    EXPECT_EQ(Crush(2.7f), 2.0f);
    crusher->InputGain.Set(2.0);
    EXPECT_EQ(Crush(0.99f), 0.5f);
    EXPECT_EQ(Crush(-0.3f), 0.0f);

    crusher->BitDepth.Set(24.0);
    EXPECT_EQ(Crush(0.7f), 0.5f) << "2^24 steps clip at 8388608 / 2^24";
    EXPECT_EQ(Crush(1e6f), 0.5f) << "a loud positive sample stays positive";
}

// Decimation 100: the float phase makes 100 additions of 0.01 stay just below 1, so the first
// value is taken at the 101st sample and held for 100 samples.
TEST_F(BitCrusherTest, DecimationHoldsTakenSamples)
{
    rig.Feed(0);
    crusher->Decimation.Set(100.0);
    Signal ramp(1024);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1) / 1024.0f;
    const auto out = rig.Run({ramp}, ramp.size())[0];
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(out[100], ramp[100]);
    std::vector<size_t> changes;
    for (size_t i = 101; i < out.size(); ++i)
        if (out[i] != out[i - 1]) changes.push_back(i);
    ASSERT_GE(changes.size(), 8u);
    for (size_t k = 0; k < changes.size(); ++k) EXPECT_NEAR(static_cast<double>(changes[k]), 200.0 + 100.0 * k, 1.0);
}

// Settings from a document that would freeze the hold, divide by zero or clip at a fraction of
// full scale: the working copy stays where the arithmetic holds.
TEST_F(BitCrusherTest, SettingsThatCouldFreezeOrDivideByZero)
{
    rig.Feed(0);
    const Signal x = Sine(4096, 500.0, 0.5);
    crusher->InputGain.Set(0.0);
    auto out = rig.Run({x}, x.size())[0];
    EXPECT_TRUE(AllFinite(out));
    EXPECT_EQ(Peak(out, 0, out.size()), 0.0) << "at gain 0 every sample quantises to 0";

    crusher->InputGain.Set(1.0);
    for (double bits : {100.0, HUGE_VAL, std::nan("")}) {
        crusher->BitDepth.Set(bits);
        EXPECT_EQ(Crush(0.3f), static_cast<float>(std::trunc(0.3f * 8388608.0) / 8388608.0)) << bits;
    }
    crusher->BitDepth.Set(-20.0);
    EXPECT_EQ(Crush(0.3f), 0.0f);

    for (double decimation : {0.0, -5.0, std::nan("")}) {
        crusher->BitDepth.Set(24.0);
        crusher->Decimation.Set(decimation);
        out = rig.Run({x}, x.size())[0];
        for (size_t i = 1; i < out.size(); ++i) ASSERT_NE(out[i], out[i - 1]) << decimation << " at " << i;
    }
    // The longest hold still ends.
    crusher->Decimation.Set(1e30);
    Signal ones(1100000, 0.25f);
    out = rig.Run({ones}, ones.size())[0];
    EXPECT_EQ(out.back(), 0.25f);
}

}  // namespace
