#include <gtest/gtest.h>

#include <cmath>

#include "EffectRig.h"
#include "PX5Zerad.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

class CombsTest : public testing::Test {
protected:
    FixedNoiseSeed seed;
    PX5Zerad* combs = new PX5Zerad();
    EffectRig rig{combs};

    // Only comb n heard, the input at full gain.
    void Solo(int n)
    {
        combs->InputGain.Set(1.0);
        for (int k = 0; k < PX5Zerad::kCombCount; ++k) combs->Gain[k].Set(k == n ? 1.0 : 0.0);
    }
    // Centroid and area of the m-th echo of an impulse at 0 through a comb of `delay` samples:
    // m passes of the interpolated read spread it over m + 1 samples around m x delay.
    struct Echo {
        double at, area;
    };
    static Echo EchoOf(const Signal& out, double delay, int m)
    {
        const auto from = static_cast<size_t>(m * delay) - 1;
        const auto to = static_cast<size_t>(m * delay) + static_cast<size_t>(m) + 1;
        return {Centroid(out, from, to), Area(out, from, to)};
    }
};

TEST_F(CombsTest, NewCombsAreSilentUntilTheInputGainIsRaised)
{
    rig.Feed(0);
    const auto out = rig.Run({Sine(44100, 220.0)}, 44100)[0];
    EXPECT_TRUE(AllFinite(out));
    EXPECT_LT(Peak(out, 0, out.size()), 1e-5) << "only the noise floor reaches the combs";
}

// Each comb's echoes stand DQSampleRate / f apart (400.909 ... 25.057 samples) and fall by the
// loop gain 0.001 ^ ((1 / f) / ReverbTime) per round trip (0.939133 ... 0.999215).
TEST_F(CombsTest, DelaysAndLoopGainsOfTheDefaults)
{
    rig.Feed(0);
    struct Comb {
        double delay, gain;
    };
    const Comb expected[] = {{400.909091, 0.939133}, {200.454545, 0.984423}, {100.227273, 0.994781},
                             {50.113636, 0.998039}, {25.056818, 0.999215}};
    for (int n = 0; n < PX5Zerad::kCombCount; ++n) {
        Solo(n);
        const auto out = rig.Run({DCBlockedImpulse(4096)}, 4096)[0];
        const Echo first = EchoOf(out, expected[n].delay, 1);
        const Echo second = EchoOf(out, expected[n].delay, 2);
        EXPECT_NEAR(first.at, expected[n].delay, 1e-3) << n;
        EXPECT_NEAR(first.area, 1.0, 1e-5) << n;
        EXPECT_NEAR(second.at, 2 * expected[n].delay, 1e-3) << n;
        EXPECT_NEAR(second.area / first.area, expected[n].gain, 2e-6) << n;
        // Let the comb ring out before the next one is measured.
        combs->Gain[n].Set(0.0);
        combs->InputGain.Set(0.0);
        rig.RunSilence(44100 * 12);
    }
}

// A frequency change alone keeps the loop gain computed for the old loop time; the next change of
// that comb's reverb time recomputes it for the new one.
TEST_F(CombsTest, LoopGainFollowsTheReverbTimeNotTheFrequency)
{
    rig.Feed(0);
    Solo(0);
    rig.RunSilence(DQBlockSize);
    combs->Frequency[0].Set(220.0);
    rig.RunSilence(DQBlockSize);  // the delay glides to the new loop time over one block
    auto out = rig.Run({DCBlockedImpulse(2048)}, 2048)[0];
    EXPECT_NEAR(EchoOf(out, 200.454545, 1).at, 200.454545, 1e-3);
    EXPECT_NEAR(EchoOf(out, 200.454545, 2).area / EchoOf(out, 200.454545, 1).area, 0.939133, 2e-6);

    combs->InputGain.Set(0.0);
    rig.RunSilence(44100 * 8);
    combs->InputGain.Set(1.0);
    combs->ReverbTime[0].Set(1.0);
    rig.RunSilence(DQBlockSize);
    out = rig.Run({DCBlockedImpulse(2048)}, 2048)[0];
    EXPECT_NEAR(EchoOf(out, 200.454545, 2).area / EchoOf(out, 200.454545, 1).area, 0.969089, 2e-6);
}

TEST_F(CombsTest, LowestFrequencyFitsTheBuffer)
{
    rig.Feed(0);
    Solo(0);
    combs->Frequency[0].Set(16.0);
    const auto out = rig.Run({DCBlockedImpulse(4096)}, 4096)[0];
    EXPECT_NEAR(EchoOf(out, 2756.25, 1).at, 2756.25, 1e-3);
    EXPECT_NEAR(EchoOf(out, 2756.25, 1).area, 1.0, 1e-5);
}

// Frequencies and reverb times from a document that would make a loop gain reach 1 (zero or
// negative values, NaN, infinities) play combs that never grow once the input stops; the
// properties keep what was stored.
TEST_F(CombsTest, UnstableFrequenciesAndTimesAreClamped)
{
    rig.Feed(0);
    const double bad[] = {-110.0, 0.0, NAN, HUGE_VAL, -HUGE_VAL, 1e300};
    for (double v : bad) {
        combs->InputGain.Set(1.0);
        for (int n = 0; n < PX5Zerad::kCombCount; ++n) {
            combs->Frequency[n].Set(n % 2 ? v : 100.0);
            combs->ReverbTime[n].Set(n % 2 ? 1.0 : v);
            combs->Gain[n].Set(n == 4 ? v : 1.0);
        }
        const auto out = rig.Run({Sine(22050, 300.0)}, 44100 * 4)[0];
        ASSERT_TRUE(AllFinite(out)) << v;
        EXPECT_LT(Peak(out, 0, out.size()), 1e6) << v;
        EXPECT_LE(Peak(out, out.size() - 4410, out.size()), Peak(out, 0, 22050)) << v << " no growth after the input";
        if (!std::isnan(v)) {
            EXPECT_EQ(combs->Frequency[1].Get(), v);
        }
    }
}

}  // namespace
