#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PXCrossfader.h"
#include "ProcessorRig.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A crossfader fed with the constant A on both sides of source A and B on both sides of source B.
struct Fed {
    PXCrossfader* fader = new PXCrossfader;
    ProcessorRig rig{fader};
    Fed(float a, float b)
    {
        rig.Feed(0, a);
        rig.Feed(1, a);
        rig.Feed(2, b);
        rig.Feed(3, b);
    }
    // Runs until the smoothers have settled (a second), then one more block.
    void Settle() { rig.Run(static_cast<int>(DQSampleRate / DQBlockSize) + 1); }
};

// A settled smoother stands still once a step no longer changes its float gain: within a few
// hundred float steps of its target.
constexpr double Settled = 1e-4;

TEST(Crossfader, SmootherCoefficientsAndStepResponseFromRest)
{
    PXCrossfader fader;
    SmoothedGain probe(PXCrossfader::SmoothingHz);
    EXPECT_NEAR(probe.b, 0.9992879, 5e-8);

    // A new crossfader starts at its gains (as after a reset): source A at full level at once.
    {
        Fed f(1.0f, 0.0f);
        f.rig.Run();
        EXPECT_EQ(f.rig.Out(0)[0], 1.0f);
        EXPECT_EQ(f.rig.Out(1)[DQBlockSize - 1], 1.0f);
    }

    // From rest at 0, a raised gain rises: 1 - b^(n + 1) on the left, and the right goes on from
    // where the left stopped.
    Fed f(1.0f, 0.0f);
    f.fader->MasterGain.Set(0.0);
    f.rig.Run();
    EXPECT_EQ(f.rig.Out(0)[0], 0.0f);
    f.fader->MasterGain.Set(1.0);
    f.rig.Run();
    EXPECT_NEAR(f.rig.Out(0)[0], 1.0 - 0.9992879, 1e-6);
    EXPECT_NEAR(f.rig.Out(0)[DQBlockSize - 1], 0.16670, 5e-6);
    EXPECT_NEAR(f.rig.Out(1)[DQBlockSize - 1], 1.0 - std::pow(0.9992879, 512), 1e-5);
    EXPECT_GT(f.rig.Out(1)[0], f.rig.Out(0)[DQBlockSize - 1]);
}

TEST(Crossfader, FadeLaw)
{
    struct Row {
        double fade, a, b;  // the source gains it gives
    };
    const Row rows[] = {{0.0, 1.0, 0.0}, {0.25, 1.0, 0.5}, {0.5, 1.0, 1.0}, {0.75, 0.5, 1.0}, {1.0, 0.0, 1.0},
                        {-2.0, 1.0, 0.0}, {3.0, 0.0, 1.0}, {NaN, 1.0, 0.0}};
    for (const Row& r : rows) {
        Fed f(1.0f, 0.125f);
        f.fader->Fade.Set(r.fade);
        f.Settle();
        const double expected = r.a * 1.0 + r.b * 0.125;
        EXPECT_NEAR(f.rig.Out(0)[0], expected, Settled) << r.fade;
        EXPECT_NEAR(f.rig.Out(1)[DQBlockSize - 1], expected, Settled) << r.fade;
    }
}

TEST(Crossfader, TrimsAndMasterScaleTheirSources)
{
    Fed f(1.0f, 0.5f);
    f.fader->Fade.Set(0.5);
    f.fader->TrimA.Set(0.5);
    f.fader->TrimB.Set(1.5);
    f.fader->MasterGain.Set(0.5);
    f.Settle();
    EXPECT_NEAR(f.rig.Out(0)[0], 0.5 * (0.5 * 1.0 + 1.5 * 0.5), Settled);

    // Out of range or not a number: trims and master are taken in 0..1.5, not a number as 0.
    f.fader->TrimA.Set(NaN);
    f.fader->TrimB.Set(9.0);
    f.fader->MasterGain.Set(1.0);
    f.Settle();
    EXPECT_NEAR(f.rig.Out(0)[0], 1.5 * 0.5, Settled);
    f.fader->MasterGain.Set(-1.0);
    f.Settle();
    EXPECT_EQ(f.rig.Out(0)[0], 0.0f);
    EXPECT_EQ(f.rig.Out(1)[DQBlockSize - 1], 0.0f);
}

TEST(Crossfader, SourcesOnOneSideAndNothingConnected)
{
    auto* fader = new PXCrossfader;
    ProcessorRig rig(fader);
    rig.Run(200);
    for (int j = 0; j < 2; ++j)
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(j)[n], 0.0f);

    // A left alone plays on both sides; B, faded out, is not heard.
    DQSignal& aLeft = rig.Feed(0);
    FillTestWave(aLeft);
    rig.Feed(3, 1.0f);
    rig.Run(200);
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        ASSERT_NEAR(rig.Out(0)[n], aLeft[n], Settled);
        ASSERT_EQ(rig.Out(1)[n], rig.Out(0)[n]);
    }
}

TEST(Crossfader, FadeJumpGlides)
{
    Fed f(1.0f, -1.0f);
    f.Settle();
    const float before = f.rig.Out(0)[DQBlockSize - 1];
    EXPECT_NEAR(before, 1.0f, Settled);
    f.fader->Fade.Set(1.0);
    f.rig.Run();
    // Within a block each side moves by at most one step of both smoothers: 1 - b of the
    // distance to their targets (1 each).
    const float stepLimit = 2.0f * (1.0f - 0.9992879f) * 1.01f;
    EXPECT_LT(std::abs(f.rig.Out(0)[0] - before), stepLimit);
    for (int j = 0; j < 2; ++j)
        for (uint32_t n = 1; n < DQBlockSize; ++n) {
            ASSERT_LT(std::abs(f.rig.Out(j)[n] - f.rig.Out(j)[n - 1]), stepLimit);
            ASSERT_LT(f.rig.Out(j)[n], f.rig.Out(j)[n - 1]);
        }
    // The right side runs on from where the left stopped: closer to the target.
    EXPECT_LT(f.rig.Out(1)[0], f.rig.Out(0)[DQBlockSize - 1]);
    f.Settle();
    EXPECT_NEAR(f.rig.Out(0)[0], -1.0f, Settled);
}

}  // namespace
