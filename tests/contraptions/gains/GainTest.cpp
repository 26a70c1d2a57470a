/*
 * Checks the gain processors and the inverter sample by sample against FillTestWave input: a
 * stereo gain that starts silent and ramps a change over one block, a mono gain applied at once
 * and held between 0 and 4, an eight-channel gain that passes only fed inlets, and an inverter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "PXGain.h"
#include "PXInvert.h"
#include "ProcessorRig.h"

namespace {

TEST(Gains, NewGainIsSilentThenRampsAllChannelsAlike)
{
    auto* g = new PXSGain;
    ProcessorRig rig(g);
    DQSignal& l = rig.Feed(0);
    DQSignal& r = rig.Feed(1);
    FillTestWave(l);
    FillTestWave(r, 1.0f);
    rig.Run();
    for (int c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(c)[n], 0.0f);

    g->Gain.Set(1.0);
    rig.Run();
    // The step from 0 to 1 is spread linearly: sample n gets (n + 1) / 256, so sample 0 gets 1/256
    // and sample 127 gets 0.5, the same on both channels.
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        const float gain = static_cast<float>((n + 1) / 256.0);
        ASSERT_EQ(rig.Out(0)[n], l[n] * gain);
        ASSERT_EQ(rig.Out(1)[n], r[n] * gain);
    }
    // The ramp lands exactly on the new gain at the block's last sample.
    EXPECT_EQ(rig.Out(0)[DQBlockSize - 1], l[DQBlockSize - 1]);
    EXPECT_EQ(rig.Out(1)[DQBlockSize - 1], r[DQBlockSize - 1]);
}

TEST(Gains, FirstBlockWithoutRampAndFourAtMost)
{
    struct Row {
        double gain, factor;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Gains above 4 play as 4; negative, NaN and infinite gains play as 0.
    const Row rows[] = {{4.0, 4.0}, {0.5, 0.5}, {9.0, 4.0}, {-1.0, 0.0}, {nan, 0.0},
                        {std::numeric_limits<double>::infinity(), 0.0}};
    for (const Row& row : rows) {
        auto* g = new PXMGain;
        ProcessorRig rig(g);
        DQSignal& in = rig.Feed(0);
        FillTestWave(in);
        g->Gain.Set(row.gain);
        // The gain was set before the first run, so the whole first block uses the factor, with no
        // ramp up from 0.
        rig.Run();
        for (uint32_t n = 0; n < DQBlockSize; ++n)
            ASSERT_EQ(rig.Out(0)[n], in[n] * static_cast<float>(row.factor)) << row.gain;
        // The property keeps what was stored.
        std::ostringstream text;
        g->GetPropertyTable()->Write(text);
        std::ostringstream expected;
        expected << "{ ";
        g->Gain.Write(expected);
        expected << " }";
        EXPECT_EQ(text.str(), expected.str());
    }
}

TEST(Gains, OnlyTheConnectedChannelCarriesSignal)
{
    auto* g = new PXOGain;
    ProcessorRig rig(g);
    EXPECT_EQ(g->InletCount(), 8);
    EXPECT_EQ(g->OutletCount(), 8);
    g->Gain.Set(2.0);
    DQSignal& in = rig.Feed(5);
    FillTestWave(in);
    rig.Run();
    for (int c = 0; c < 8; ++c)
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(c)[n], c == 5 ? in[n] * 2.0f : 0.0f) << c;
}

TEST(Invert, NegatesExactly)
{
    auto* inv = new PXInvert;
    ProcessorRig rig(inv);
    // With nothing connected the output is negated zeros, which ASSERT_EQ cannot tell from +0,
    // hence the signbit check.
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        ASSERT_EQ(rig.Out(0)[n], 0.0f);
        ASSERT_TRUE(std::signbit(rig.Out(0)[n])) << "negated zeros";
    }
    DQSignal& x = rig.Feed(0);
    FillTestWave(x);
    // The largest float and the smallest negative denormal check that negation neither overflows
    // nor flushes them to zero.
    x[3] = std::numeric_limits<float>::max();
    x[4] = -std::numeric_limits<float>::denorm_min();
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], -x[n]);
}

}  // namespace
