#include <gtest/gtest.h>

#include <cmath>

#include "EffectRig.h"
#include "PXFlanger.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

constexpr double kWet = 0.99984896;  // the equal-power wet gain at mix 1.0

class FlangerTest : public testing::Test {
protected:
    FixedNoiseSeed seed;
    PXFlanger* flanger = new PXFlanger();
    EffectRig rig{flanger};
};

// In block 0 the sweep stands at its middle: 440 + 0.5 x 1160 = 1020 Hz, a delay of 43.235
// samples; with feedback 0.9 the second echo follows at twice the delay with 0.9 of the first.
TEST_F(FlangerTest, FirstBlockDelayAndSecondEcho)
{
    rig.Feed(0);
    flanger->WetDryMix.Set(1.0);
    const auto out = rig.Run({DCBlockedImpulse(256)}, 256)[0];
    EXPECT_NEAR(Centroid(out, 43, 44), 43.235, 0.002);
    EXPECT_NEAR(Area(out, 43, 44), kWet, 1e-5);
    EXPECT_NEAR(Centroid(out, 85, 88), 2 * 43.235, 0.002);
    EXPECT_NEAR(Area(out, 85, 88) / Area(out, 43, 44), 0.9, 1e-5);
    EXPECT_LT(Peak(out, 0, 43), 4e-6) << "before the echo only the dry gain's -3.8e-06 of the input";
}

// Equal bounds give a static comb; bounds in either order sweep the same span, the second in the
// other direction.
TEST_F(FlangerTest, RangeSetsTheSweptCombFrequency)
{
    rig.Feed(0);
    flanger->WetDryMix.Set(1.0);
    flanger->Feedback.Set(0.0);
    flanger->Rate.Set(5.0);
    const float fixed[] = {1000.0f, 1000.0f};
    flanger->FrequencyRange.SetFromValue(fixed);
    rig.RunSilence(DQBlockSize * 40);
    const auto out = rig.Run({Impulse(1024, 100)}, 1024)[0];
    EXPECT_NEAR(Centroid(out, 144, 145), 100 + 44.1, 0.002);

    // Delay of the echo of an impulse at the start of a block, a quarter of a 5 Hz sweep on.
    auto echoAfterQuarterTurn = [](float low, float high) {
        FixedNoiseSeed s;
        PXFlanger* f = new PXFlanger();
        EffectRig r(f);
        r.Feed(0);
        f->WetDryMix.Set(1.0);
        f->Feedback.Set(0.0);
        f->Rate.Set(5.0);
        const float bounds[] = {low, high};
        f->FrequencyRange.SetFromValue(bounds);
        const size_t quarter = static_cast<size_t>(DQSampleRate / 5.0 / 4.0 / DQBlockSize) * DQBlockSize;
        r.RunSilence(quarter);
        const auto echo = r.Run({Impulse(DQBlockSize)}, DQBlockSize)[0];
        size_t at = 0;
        for (size_t i = 1; i < echo.size(); ++i)
            if (std::fabs(echo[i]) > std::fabs(echo[at])) at = i;
        return Centroid(echo, at - 1, at + 1);
    };
    // A quarter turn on, the sweep stands near its top: near `high` for 440..1600, near 440 for
    // 1600..440.
    EXPECT_NEAR(echoAfterQuarterTurn(440.0f, 1600.0f), DQSampleRate / 1600.0, 1.0);
    EXPECT_NEAR(echoAfterQuarterTurn(1600.0f, 440.0f), DQSampleRate / 440.0, 5.0);
}

TEST_F(FlangerTest, DryMixIsTheCleanInput)
{
    rig.Feed(0);
    flanger->WetDryMix.Set(0.0);
    const Signal x = Sine(4096, 330.0, 0.8);
    const auto out = rig.Run({x}, x.size())[0];
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(out[i], 0.99984896 * x[i], 1e-6) << i;
}

// Feedback from a document at or above 1 would ring for ever or grow: the working copy stays
// below 1, so a long noise burst followed by silence dies away. The property keeps its value.
TEST_F(FlangerTest, FeedbackAtOrAboveOneStillDecays)
{
    rig.Feed(0);
    flanger->WetDryMix.Set(1.0);
    const float fixed[] = {441.0f, 441.0f};
    flanger->FrequencyRange.SetFromValue(fixed);
    for (double feedback : {1.0, 1.5, -7.0, HUGE_VAL}) {
        flanger->Feedback.Set(feedback);
        Signal burst(22050);
        for (size_t i = 0; i < burst.size(); ++i) burst[i] = ((i * 7919) % 200) / 100.0f - 1.0f;
        const auto out = rig.Run({burst}, 44100 * 20)[0];
        ASSERT_TRUE(AllFinite(out)) << feedback;
        EXPECT_LT(Peak(out, out.size() - 4410, out.size()), 0.2 * Peak(out, 22050, 26460)) << feedback;
        EXPECT_EQ(flanger->Feedback.Get(), feedback);
    }
}

}  // namespace
