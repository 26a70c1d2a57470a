#include <gtest/gtest.h>

#include <cmath>

#include "EffectRig.h"
#include "PXRingAM.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

class RingModulatorTest : public testing::Test {
protected:
    FixedNoiseSeed seed;
    PXRingAM* ring = new PXRingAM();
    EffectRig rig{ring};
};

// A 1 kHz sine times the internal 440 Hz sine: the difference and sum tones at half the
// amplitude each and nothing left at either input frequency; AM keeps the carrier at 0.5 and puts
// the sidebands at 0.25.
TEST_F(RingModulatorTest, SidebandsOfRingAndAmplitudeModulation)
{
    rig.Feed(0);
    const size_t second = static_cast<size_t>(DQSampleRate);
    const Signal x = Sine(2 * second, 1000.0);
    struct Case {
        bool am;
        double carrier, sideband;
    };
    for (const Case c : {Case{false, 0.0, 0.5}, Case{true, 0.5, 0.25}}) {
        ring->AM.Set(c.am);
        const auto out = rig.Run({x}, x.size())[0];
        EXPECT_NEAR(Amplitude(out, 560.0, second, second), c.sideband, 1e-3) << c.am;
        EXPECT_NEAR(Amplitude(out, 1440.0, second, second), c.sideband, 1e-3) << c.am;
        EXPECT_NEAR(Amplitude(out, 1000.0, second, second), c.carrier, 1e-3) << c.am;
        EXPECT_LT(Amplitude(out, 440.0, second, second), 1e-3) << c.am;
    }
}

// With inlet 1 connected the output is the product of the two DC-blocked inputs, the internal
// sine unused; a constant modulator is removed by its DC blocker, so the product dies away.
TEST_F(RingModulatorTest, SecondInputModulatesTheFirst)
{
    rig.Feed(0).Feed(1);
    const size_t second = static_cast<size_t>(DQSampleRate);
    auto out = rig.Run({Sine(2 * second, 1000.0), Sine(2 * second, 300.0)}, 2 * second)[0];
    EXPECT_NEAR(Amplitude(out, 700.0, second, second), 0.5, 1e-3);
    EXPECT_NEAR(Amplitude(out, 1300.0, second, second), 0.5, 1e-3);
    EXPECT_LT(Amplitude(out, 560.0, second, second), 1e-3);

    out = rig.Run({Sine(2 * second, 1000.0), Signal(2 * second, 1.0f)}, 2 * second)[0];
    EXPECT_GT(Peak(out, 0, 441), 0.5);
    EXPECT_LT(Peak(out, 2 * second - 4410, 2 * second), 1e-3);

    // Disconnecting switches back to the internal sine at the next block.
    rig.Unfeed(1);
    out = rig.Run({Sine(2 * second, 1000.0)}, 2 * second)[0];
    EXPECT_NEAR(Amplitude(out, 560.0, second, second), 0.5, 1e-3);
}

TEST_F(RingModulatorTest, SilentInputsGiveOnlyAProductOfNoiseFloors)
{
    rig.Feed(0).Feed(1);
    auto out = rig.RunSilence(44100)[0];
    EXPECT_LT(Peak(out, 0, out.size()), 1e-13);
    EXPECT_GT(Peak(out, 0, out.size()), 0.0);
    rig.Unfeed(0).Unfeed(1);
    out = rig.RunSilence(44100)[0];
    EXPECT_LT(Peak(out, 0, out.size()), 1e-7);
}

}  // namespace
