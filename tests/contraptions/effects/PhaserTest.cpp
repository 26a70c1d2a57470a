#include <gtest/gtest.h>

#include <cmath>

#include "EffectRig.h"
#include "PXPhaser.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

class PhaserTest : public testing::Test {
protected:
    // The response of a phaser fixed at 1000 Hz with the given feedback, from its impulse response.
    Signal ImpulseResponse(double feedback)
    {
        PXPhaser* phaser = new PXPhaser();
        EffectRig rig(phaser);
        rig.Feed(0);
        const float fixed[] = {1000.0f, 1000.0f};
        phaser->FrequencyRange.SetFromValue(fixed);
        phaser->Feedback.Set(feedback);
        return rig.Run({Impulse(32768)}, 32768)[0];
    }

    FixedNoiseSeed seed;
};

// Six sections at 1000, 1100 and 1200 Hz (warped) bring the chain to -180, -540 and -900 degrees
// at 186.7, 697.8 and 2583 Hz, where the chain cancels the dry input. The DC blocker before the
// chain adds its own small phase lead, which moves the measured notches up by 0.8, 0.4 and 0.8 Hz.
TEST_F(PhaserTest, NotchesOfAFixedSweep)
{
    struct Notch {
        double chain;      // Hz, where the six sections alone reach an odd multiple of 180 degrees
        double measured;   // Hz, with the input's DC blocker
        double low, high;  // search bounds
    };
    const Notch notches[] = {{186.7, 187.47, 120.0, 300.0}, {697.8, 698.18, 500.0, 900.0},
                             {2583.0, 2583.75, 2000.0, 3000.0}};
    const Signal h = ImpulseResponse(0.0);
    auto magnitude = [&h](double hz) { return ResponseMagnitude(h, hz); };
    for (const Notch& n : notches) {
        const double at = MinimumBetween(magnitude, n.low, n.high, 1e-3);
        EXPECT_NEAR(at, n.measured, 0.02) << n.chain;
        EXPECT_NEAR(at, n.chain, 0.005 * n.chain);
        EXPECT_LT(magnitude(at), 1e-3) << n.chain;
    }
}

// Without feedback the response never rises above twice the input; feedback makes it resonate
// where the chain and the loop's one-sample delay come back in phase.
TEST_F(PhaserTest, FeedbackMakesTheResponseResonant)
{
    auto highest = [](const Signal& h) {
        double peak = 0.0;
        for (double hz = 20.0; hz < 20000.0; hz *= 1.01) peak = std::fmax(peak, ResponseMagnitude(h, hz));
        return peak;
    };
    EXPECT_LT(highest(ImpulseResponse(0.0)), 2.01);
    EXPECT_GT(highest(ImpulseResponse(0.95)), 8.0);
}

TEST_F(PhaserTest, DepthZeroPassesTheExactInput)
{
    PXPhaser* phaser = new PXPhaser();
    EffectRig rig(phaser);
    rig.Feed(0);
    phaser->Depth.Set(0.0);
    const Signal x = Sine(8192, 1234.5, 0.7);
    const auto out = rig.Run({x}, x.size())[0];
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(out[i], x[i]) << i;
}

// A swept frequency from a document outside 20..4000 Hz (negative, -22050 Hz where a section
// divides by zero, far above) and feedback at or above 1 play a stable phaser.
TEST_F(PhaserTest, UnstableSettingsAreClampedInTheWorkingCopy)
{
    struct Case {
        float low, high;
        double feedback;
    };
    const Case cases[] = {{-22050.0f, -22050.0f, 0.7},  {-500.0f, 100.0f, 0.9}, {1e9f, 1e9f, 0.5},
                          {1000.0f, 1000.0f, 1.0},      {1000.0f, 1000.0f, 3.0}, {NAN, NAN, NAN}};
    for (const Case& c : cases) {
        PXPhaser* phaser = new PXPhaser();
        EffectRig rig(phaser);
        rig.Feed(0);
        const float bounds[] = {c.low, c.high};
        phaser->FrequencyRange.SetFromValue(bounds);
        phaser->Feedback.Set(c.feedback);
        phaser->Depth.Set(1.0);
        Signal burst = Sine(22050, 440.0);
        const auto out = rig.Run({burst}, 44100 * 10)[0];
        ASSERT_TRUE(AllFinite(out)) << c.low << " " << c.feedback;
        EXPECT_LT(Peak(out, 0, out.size()), 50.0) << c.low << " " << c.feedback;
        EXPECT_LT(Peak(out, out.size() - 4410, out.size()), 0.05) << c.low << " " << c.feedback;
        for (int p = 0; p < 3; ++p) {
            EXPECT_LT(std::fabs(phaser->Pair(p).a), 1.0f);
        }
    }
}

}  // namespace
