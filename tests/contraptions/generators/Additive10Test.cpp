/*
 * Drives a PXAdditive10 through a ClockedRender and measures its output with Peak and Frequency:
 * silence at the default gain, a peak of half the gain, partial k at k + 1 times the fundamental,
 * a frequency smoothed once per block, and settings held inside the allowed range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ClockedRender.h"
#include "PXAdditive10.h"

namespace {

class Additive10Test : public testing::Test {
protected:
    PXAdditive10& additive() { return *render.processor; }
    ClockedRender<PXAdditive10> render;
};

TEST_F(Additive10Test, SilentUntilGainIsRaisedThenA100HzSineOfHalfTheGain)
{
    EXPECT_EQ(Peak(render.Render(44100)), 0.0);
    additive().Gain.Set(0.8);
    // One block is rendered and discarded so the measured second starts after the gain change has
    // taken effect.
    render.Render(256);
    const std::vector<float> out = render.Render(44100);
    EXPECT_NEAR(Frequency(out), 100.0, 0.01);
    EXPECT_NEAR(Peak(out), 0.4, 1e-3);
}

TEST_F(Additive10Test, PartialKSoundsAtKPlusOneTimesTheFundamental)
{
    additive().Gain.Set(1.0);
    additive().Frequency.Set(150.0);
    // With the fundamental muted, the loop sounds one partial at a time, moving up from Amp[1].
    additive().Amp[0].Set(0.0);
    render.Render(4 * 44100);  // the fundamental has glided to 150 Hz
    for (int k = 1; k < PXAdditive10::kPartialCount; ++k) {
        additive().Amp[k].Set(1.0);
        additive().Amp[k - 1].Set(0.0);
        render.Render(256);
        const std::vector<float> out = render.Render(22050);
        EXPECT_NEAR(Frequency(out), 150.0 * (k + 1), 0.05 * (k + 1)) << k;
        EXPECT_NEAR(Peak(out), 0.5, 2e-3) << k;
    }
}

TEST_F(Additive10Test, AFrequencyJumpGlidesAtTheBlockRate)
{
    additive().Gain.Set(1.0);
    render.Render(256);
    additive().Frequency.Set(1000.0);
    render.Render(256);
    // After one block the value has moved a fraction a of the 900 Hz jump: a 5 Hz pole at 44100 /
    // 256 ≈ 172.3 blocks a second gives b = exp(-2π × 5 / 172.3) ≈ 0.833, so a ≈ 0.167, about 250
    // Hz.
    const float first = additive().GetSmoothedFrequency();
    EXPECT_NEAR(first, 100.0f + 0.166f * 900.0f, 1.0f);  // a = 1 - b of the 5 Hz block-rate pole
    render.Render(44100);
    EXPECT_NEAR(additive().GetSmoothedFrequency(), 1000.0f, 0.01f);
    EXPECT_NEAR(Frequency(render.Render(44100)), 1000.0, 0.1);
}

TEST_F(Additive10Test, AmplitudeStaysSteadyOverTenMinutes)
{
    additive().Gain.Set(1.0);
    for (int k = 0; k < PXAdditive10::kPartialCount; ++k) additive().Amp[k].Set(k == 0 ? 1.0 : 0.0);
    additive().Frequency.Set(1234.5);
    render.Render(10 * 60 * 44100);
    const std::vector<float> out = render.Render(44100);
    EXPECT_NEAR(Peak(out), 0.5, 5e-4);
}

TEST_F(Additive10Test, BadFrequenciesAreKeptInsideTheRange)
{
    additive().Gain.Set(1.0);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e308,
                       -1e308, 0.0}) {
        additive().Frequency.Set(bad);
        // The amplitudes get the same bad value, so the output must stay finite and under 5 even
        // then.
        for (int k = 0; k < PXAdditive10::kPartialCount; ++k) additive().Amp[k].Set(bad);
        const std::vector<float> out = render.Render(44100);
        ASSERT_TRUE(AllFinite(out)) << bad;
        ASSERT_LE(Peak(out), 5.0) << bad;
        EXPECT_GE(additive().GetSmoothedFrequency(), PXAdditive10::kMinFrequency) << bad;
        EXPECT_LE(additive().GetSmoothedFrequency(), PXAdditive10::kMaxFrequency) << bad;
    }
}

}  // namespace
