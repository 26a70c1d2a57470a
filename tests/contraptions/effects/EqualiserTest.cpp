#include <gtest/gtest.h>

#include <cmath>

#include "DQBlockHelpers.h"
#include "EffectRig.h"
#include "PXMonoParametric.h"
#include "PXStereoParametric.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

class EqualiserTest : public testing::Test {
protected:
    // The gain in dB at `hz` of a sine through the equaliser, over a whole second after one second.
    static double GainAt(PXMonoParametric* eq, EffectRig& rig, double hz)
    {
        const size_t second = static_cast<size_t>(DQSampleRate);
        const auto out = rig.Run({Sine(2 * second, hz, 0.5)}, 2 * second)[0];
        (void)eq;
        return Decibels(Amplitude(out, hz, second, second) / 0.5);
    }

    FixedNoiseSeed seed;
    PXMonoParametric* eq = new PXMonoParametric();
    EffectRig rig{eq};
};

// A peaking band at 1 kHz, 100 Hz wide, +12 dB: 12.00 dB at the centre and 9.16 / 9.35 dB half a
// bandwidth either side; the default width of 20 Hz (below the table's minimum) is kept.
TEST_F(EqualiserTest, PeakingBandGains)
{
    rig.Feed(0);
    eq->BP1CenterFrequency.Set(1000.0);
    eq->BP1Bandwidth.Set(100.0);
    eq->BP1Gain.Set(12.0);
    EXPECT_NEAR(GainAt(eq, rig, 1000.0), 12.00, 0.005);
    EXPECT_NEAR(GainAt(eq, rig, 950.0), 9.16, 0.005);
    EXPECT_NEAR(GainAt(eq, rig, 1050.0), 9.35, 0.005);
    EXPECT_NEAR(GainAt(eq, rig, 300.0), 0.0, 0.1);

    eq->BP1Bandwidth.Set(20.0);
    EXPECT_NEAR(GainAt(eq, rig, 990.0), 9.24, 0.01);
    EXPECT_NEAR(GainAt(eq, rig, 1010.0), 9.27, 0.01);

    // The second band is the same filter.
    eq->BP1Gain.Set(0.0);
    eq->BP2CenterFrequency.Set(2000.0);
    eq->BP2Bandwidth.Set(100.0);
    eq->BP2Gain.Set(-12.0);
    EXPECT_NEAR(GainAt(eq, rig, 2000.0), -12.00, 0.005);
    EXPECT_NEAR(GainAt(eq, rig, 1000.0), 0.0, 0.01);
}

// A shelf of G dB gives G / 2 dB at its corner and G dB far inside the shelf: +6.00 dB at the
// corner of a +12 dB shelf, +3.00 dB at the corner of a +6 dB one.
TEST_F(EqualiserTest, ShelfGainsAtTheirCorners)
{
    rig.Feed(0);
    for (double gain : {12.0, 6.0, -12.0}) {
        eq->LSCutoffFrequency.Set(100.0);
        eq->LSGain.Set(gain);
        eq->HSCutoffFrequency.Set(10000.0);
        eq->HSGain.Set(gain);
        EXPECT_NEAR(GainAt(eq, rig, 100.0), gain / 2, 0.01) << gain;
        EXPECT_NEAR(GainAt(eq, rig, 10000.0), gain / 2, 0.01) << gain;
        EXPECT_NEAR(GainAt(eq, rig, 20000.0), gain, 0.01) << gain;
        EXPECT_NEAR(GainAt(eq, rig, 30.0), gain * 11.87 / 12, 0.1) << gain;
        EXPECT_NEAR(GainAt(eq, rig, 1000.0), 0.0, 0.05) << gain;
    }
}

// All gains at 0 dB: every section is flat, so the output is the DC-blocked input (plus the
// noise floor).
TEST_F(EqualiserTest, ZeroGainsPassTheDCBlockedInput)
{
    rig.Feed(0);
    Signal x = Sine(8192, 777.0, 0.4);
    for (size_t i = 0; i < x.size(); ++i) x[i] += 0.3f;
    const auto out = rig.Run({x}, x.size())[0];
    DCBlocker reference;
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(out[i], reference.Tick(x[i]), 1e-6) << i;
}

// Both channels of the stereo type carry the same coefficients and state: the same input gives
// bit-identical outputs. Samples of magnitude 1.5 are chosen so that the noise floor, which
// differs between the channels, rounds away when it is added.
TEST_F(EqualiserTest, StereoChannelsAreBitIdentical)
{
    PXStereoParametric* stereo = new PXStereoParametric();
    EffectRig stereoRig(stereo);
    stereoRig.FeedAll();
    stereo->BP1Gain.Set(9.0);
    stereo->BP2Gain.Set(-6.0);
    stereo->BP2Bandwidth.Set(300.0);
    stereo->LSGain.Set(4.0);
    stereo->HSGain.Set(-3.0);
    Signal x(44100);
    uint32_t r = 12345;
    for (float& v : x) {
        r = r * 1664525u + 1013904223u;
        v = (r >> 31) ? 1.5f : -1.5f;
    }
    const auto out = stereoRig.Run({x, x}, x.size());
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(out[0][i], out[1][i]) << i;

    // The mono type filters alike.
    eq->BP1Gain.Set(9.0);
    eq->BP2Gain.Set(-6.0);
    eq->BP2Bandwidth.Set(300.0);
    eq->LSGain.Set(4.0);
    eq->HSGain.Set(-3.0);
    rig.Feed(0);
    const auto mono = rig.Run({x}, x.size())[0];
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(mono[i], out[0][i]) << i;

    // An open second inlet gives the noise floor on the second outlet.
    PXStereoParametric* half = new PXStereoParametric();
    EffectRig halfRig(half);
    halfRig.Feed(0);
    const auto open = halfRig.Run({x}, x.size());
    EXPECT_GT(Peak(open[0], 0, x.size()), 1.0);
    EXPECT_LT(Peak(open[1], 0, x.size()), 1e-7);
}

// Frequencies, bandwidths and gains from a document that would put a pole on or outside the unit
// circle (0 Hz, Nyquist, negative, far above) or overflow the powers: the working copy stays
// inside (0, Nyquist), and once the input stops the output stops growing.
TEST_F(EqualiserTest, SettingsOutsideTheStableRangeAreClamped)
{
    const double frequencies[] = {0.0, -22050.0, 22050.0, 44100.0, 1e9, std::nan("")};
    const double gains[] = {0.0, 1e6, -1e6, std::nan("")};
    for (double f : frequencies) {
        for (double g : gains) {
            FixedNoiseSeed s;
            PXMonoParametric* bad = new PXMonoParametric();
            EffectRig badRig(bad);
            badRig.Feed(0);
            bad->HSCutoffFrequency.Set(f);
            bad->LSCutoffFrequency.Set(f);
            bad->BP1CenterFrequency.Set(f);
            bad->BP1Bandwidth.Set(f);
            bad->BP2Bandwidth.Set(f);
            bad->HSGain.Set(g);
            bad->BP1Gain.Set(g);
            bad->LSGain.Set(g == 0.0 ? 30.0 : -g);
            const auto out = badRig.Run({Sine(4410, 300.0, 0.1)}, 44100 * 10)[0];
            ASSERT_TRUE(AllFinite(out)) << f << " " << g;
            // After the burst only the noise floor remains (amplified by up to +240 dB here): the
            // last second holds no more than the one before it.
            const size_t second = static_cast<size_t>(DQSampleRate);
            EXPECT_LT(Peak(out, out.size() - second, out.size()),
                      2.0 * Peak(out, out.size() - 2 * second, out.size() - second) + 1e-6)
                << f << " " << g;
            if (!std::isnan(f)) {
                EXPECT_EQ(bad->BP1Bandwidth.Get(), f) << "the property keeps what was stored";
            }
        }
    }
}

}  // namespace
