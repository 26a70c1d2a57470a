#include <gtest/gtest.h>

#include <cmath>

#include "EffectRig.h"
#include "PXCmixReverb.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

constexpr double kWet = 0.99984896;   // the equal-power wet gain at mix 1.0
constexpr double kSumScale = 0.25;    // the comb sum's scale before the output allpasses

class ReverbTest : public testing::Test {
protected:
    FixedNoiseSeed seed;
    PXCmixReverb* reverb = new PXCmixReverb();
    EffectRig rig{reverb};
};

// The combs' first arrivals stand at their loop times (1309.77, 1636.11, 1812.51, 1927.17
// samples) with a quarter of the input's area, their second arrivals at twice those times, and
// comb 0's second arrival carries its loop gain at 1 s, 0.001 ^ 0.0297 = 0.81452.
TEST_F(ReverbTest, CombArrivalsShowLoopTimesAndGains)
{
    rig.Feed(0);
    reverb->WetDryMix.Set(1.0);
    const auto out = rig.Run({DCBlockedImpulse(5000)}, 5000);
    const double delays[] = {1309.77, 1636.11, 1812.51, 1927.17};  // samples
    for (int i = 0; i < 4; ++i) {
        const auto first = static_cast<size_t>(delays[i]);
        EXPECT_NEAR(Centroid(out[0], first, first + 1), delays[i], 0.01) << i;
        EXPECT_NEAR(Area(out[0], first, first + 1), kSumScale * kWet, 2e-5) << i;
        const auto again = static_cast<size_t>(2 * delays[i]);
        EXPECT_NEAR(Centroid(out[0], again - 1, again + 2), 2 * delays[i], 0.01) << i;
    }
    // Comb 0's second arrival (2619.54) carries its loop gain; paths through the allpasses' loops
    // add a few parts in 10^4 there.
    const double second = Area(out[0], 2618, 2621) / (kSumScale * kWet);
    EXPECT_NEAR(second, 0.81452, 5e-4);
}

// The tail falls by 60 dB in ReverbTime, and after a change from 1 s to 10 s it falls ten times
// slower, with no jump at the change. Levels are taken below 200 Hz: the combs' interpolated
// reads damp the highest frequencies a little on every round trip, so a broadband tail falls
// somewhat faster at first.
TEST_F(ReverbTest, TailDecaysBySixtyDecibelsInTheReverbTime)
{
    rig.Feed(0);
    reverb->WetDryMix.Set(1.0);
    auto level = [](const Signal& x, double from) {
        const auto at = static_cast<size_t>(from * DQSampleRate);
        return Decibels(Rms(x, at, at + 8820));
    };
    const size_t n = static_cast<size_t>(1.5 * DQSampleRate);
    const Signal tail = LowPassed(rig.Run({Impulse(n)}, n)[0], 200.0);
    EXPECT_NEAR(level(tail, 0.2) - level(tail, 1.2), 60.0, 2.0);

    PXCmixReverb* second = new PXCmixReverb();
    EffectRig secondRig(second);
    secondRig.Feed(0);
    second->WetDryMix.Set(1.0);
    const float before = secondRig.Run({Impulse(22050)}, 22050)[0].back();
    second->ReverbTime.Set(10.0);
    const Signal out = secondRig.RunSilence(static_cast<size_t>(5.0 * DQSampleRate))[0];
    EXPECT_LT(std::fabs(out[0] - before), 0.01) << "no click at the change";
    const Signal slowTail = LowPassed(out, 200.0);
    EXPECT_NEAR(level(slowTail, 0.5) - level(slowTail, 4.5), 24.0, 2.0);
}

TEST_F(ReverbTest, MixEndsGiveTheCleanInputOrOnlyTheReverberation)
{
    rig.Feed(0);
    const Signal x = Sine(8192, 441.0, 0.5);
    reverb->WetDryMix.Set(0.0);
    auto out = rig.Run({x}, x.size());
    for (size_t i = 0; i < x.size(); i += 7) {
        ASSERT_NEAR(out[0][i], 0.99984896 * x[i], 2e-6) << i;
        ASSERT_NEAR(out[1][i], 0.99984896 * x[i], 2e-6) << i;
    }
    // Reverberation only: nothing before the shortest comb's first arrival, in a fresh reverb.
    PXCmixReverb* fresh = new PXCmixReverb();
    EffectRig freshRig(fresh);
    freshRig.Feed(0);
    fresh->WetDryMix.Set(1.0);
    out = freshRig.Run({x}, 2048);
    EXPECT_LT(Peak(out[0], 0, 1309), 1e-5);
    EXPECT_GT(Peak(out[0], 1310, 2048), 0.05);
}

// Left and right share everything but the last allpass (0.0017 s against 0.0017 x 1.01 s): they
// are equal until the shorter of the two loops first comes round.
TEST_F(ReverbTest, OutputsDecorrelateOnlyThroughTheirLastAllpass)
{
    rig.Feed(0);
    reverb->WetDryMix.Set(1.0);
    const auto out = rig.Run({Impulse(4096)}, 4096);
    for (size_t i = 0; i < 1383; ++i) ASSERT_EQ(out[0][i], out[1][i]) << i;
    EXPECT_GT(Peak(out[0], 1383, 1400), 0.01);
    EXPECT_GT(std::fabs(out[0][1384] - out[1][1384]), 0.01);
}

TEST_F(ReverbTest, SilenceGivesOnlyTheNoiseFloor)
{
    const auto out = rig.RunSilence(static_cast<size_t>(DQSampleRate));
    EXPECT_LT(Peak(out[0], 0, out[0].size()), 1e-6);
    EXPECT_GT(Peak(out[0], 2000, out[0].size()), 0.0) << "the noise passes the network";
}

// A stored reverb time that would make a loop gain 1 or more plays a stable reverb; the property
// keeps what was stored.
TEST_F(ReverbTest, ReverbTimesThatWouldNotDecayAreClamped)
{
    rig.Feed(0);
    reverb->WetDryMix.Set(1.0);
    for (double t : {-5.0, 0.0, std::nan(""), HUGE_VAL, 1e300}) {
        reverb->ReverbTime.Set(t);
        const auto out = rig.Run({Sine(44100, 300.0)}, 44100 * 3);
        EXPECT_TRUE(AllFinite(out[0])) << t;
        EXPECT_LT(Peak(out[0], 0, out[0].size()), 100.0) << t;
        if (!std::isnan(t)) {
            EXPECT_EQ(reverb->ReverbTime.Get(), t);
        }
    }
}

}  // namespace
