#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

#include "PXMonoMixer.h"
#include "PXPanPotMixer.h"
#include "PXStereoMixer.h"
#include "ProcessorRig.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The pan law as its curve defines it, computed in double: for T(p) the table position p x 1024.
double PanCurve(double p)
{
    const double x = static_cast<float>(p) * 1.5707963;
    return 1.41421356 * std::cos(x) * std::sin(x + 0.785398163);
}

// One mixer of each family, made fresh, with the signal of one channel fed into its inlet(s).
struct Family {
    const char* name;
    std::function<DQSignalProcessor*()> make;
    int channelInlet;  // the inlet that carries channel 0 (stereo: its left side)
};

const Family families[] = {
    {"mono", [] { return new PXM3Mixer; }, 0},
    {"stereo", [] { return new PXS3Mixer; }, 0},
    {"pan-pot", [] { return new PXP3Mixer; }, 0},
};

// Every family is a gain mixer or a pan-pot mixer. (The null case aborts: g++ 12 at -O3 otherwise
// warns about a write through the null a dynamic cast might give.)
PXPanPotMixer& PanPot(DQSignalProcessor* p)
{
    auto* pan = dynamic_cast<PXPanPotMixer*>(p);
    if (!pan) std::abort();
    return *pan;
}

DQDoubleProperty& Master(DQSignalProcessor* p)
{
    if (auto* m = dynamic_cast<PXGainMixer*>(p)) return m->MasterGain;
    return PanPot(p).MasterGain;
}

DQDoubleProperty& ChannelGain(DQSignalProcessor* p, int k)
{
    if (auto* m = dynamic_cast<PXGainMixer*>(p)) return m->ChannelGain(k);
    return PanPot(p).ChannelGain(k);
}

TEST(Mixers, SilentUntilGainsAreRaisedAndZerosWithoutInputs)
{
    for (const Family& f : families) {
        // A new mixer with its inputs connected plays nothing.
        DQSignalProcessor* p = f.make();
        ProcessorRig rig(p);
        for (int i = 0; i < p->InletCount(); ++i) FillTestWave(rig.Feed(i), static_cast<float>(i));
        for (int b = 0; b < 3; ++b) {
            rig.Run();
            for (int j = 0; j < p->OutletCount(); ++j)
                for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(j)[n], 0.0f) << f.name;
        }

        // Without inputs every outlet is filled with zeros, whatever the gains.
        DQSignalProcessor* q = f.make();
        ProcessorRig empty(q);
        Master(q).Set(1.0);
        ChannelGain(q, 0).Set(1.0);
        for (int j = 0; j < q->OutletCount(); ++j) q->OutletBuffer(j).Fill(0.75f);
        empty.Run();
        for (int j = 0; j < q->OutletCount(); ++j)
            for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(empty.Out(j)[n], 0.0f) << f.name;
    }
}

TEST(Mixers, FirstBlockTakesTheValuesWithoutRampThenChangesRampOverOneBlock)
{
    for (const Family& f : families) {
        DQSignalProcessor* p = f.make();
        ProcessorRig rig(p);
        DQSignal& in = rig.Feed(f.channelInlet);
        FillTestWave(in);
        Master(p).Set(1.0);
        ChannelGain(p, 0).Set(0.5);
        if (auto* pan = dynamic_cast<PXPanPotMixer*>(p)) pan->ChannelPan(0).Set(0.0);  // all left, at T(0) = 1

        rig.Run();
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], static_cast<float>(in[n] * 0.5)) << f.name;

        // 0.5 -> 1.0: the first sample already carries one step, the last carries the target.
        ChannelGain(p, 0).Set(1.0);
        rig.Run();
        for (uint32_t n = 0; n < DQBlockSize; ++n) {
            const double g = 0.5 + 0.5 * (n + 1) / DQBlockSize;
            ASSERT_NEAR(rig.Out(0)[n], in[n] * g, 1e-7) << f.name << " sample " << n;
        }
        EXPECT_EQ(rig.Out(0)[DQBlockSize - 1], in[DQBlockSize - 1]) << f.name;
        rig.Run();
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], in[n]) << f.name;
    }
}

TEST(Mixers, GainStepFromSilenceEndsOnTheInput)
{
    for (const Family& f : families) {
        DQSignalProcessor* p = f.make();
        ProcessorRig rig(p);
        DQSignal& in = rig.Feed(f.channelInlet, 0.8f);
        Master(p).Set(1.0);
        if (auto* pan = dynamic_cast<PXPanPotMixer*>(p)) pan->ChannelPan(0).Set(0.0);
        rig.Run();
        ChannelGain(p, 0).Set(1.0);
        rig.Run();
        for (uint32_t n = 0; n < DQBlockSize; ++n)
            ASSERT_EQ(rig.Out(0)[n], static_cast<float>(0.8f * ((n + 1) / 256.0))) << f.name << " sample " << n;
        EXPECT_EQ(rig.Out(0)[DQBlockSize - 1], in[0]);
    }
}

TEST(Mixers, ChannelGainTimesMaster)
{
    for (const Family& f : families) {
        DQSignalProcessor* p = f.make();
        ProcessorRig rig(p);
        rig.Feed(f.channelInlet, 1.0f);
        Master(p).Set(0.5);
        ChannelGain(p, 0).Set(0.5);
        if (auto* pan = dynamic_cast<PXPanPotMixer*>(p)) pan->ChannelPan(0).Set(0.0);
        rig.Run();
        EXPECT_EQ(rig.Out(0)[0], 0.25f) << f.name;
        EXPECT_EQ(rig.Out(0)[DQBlockSize - 1], 0.25f) << f.name;
    }
}

TEST(Mixers, ChannelsSumAndUnconnectedRampsCatchUpWhenConnected)
{
    auto* m = new PXM4Mixer;
    ProcessorRig rig(m);
    rig.Feed(0, 0.5f);
    m->MasterGain.Set(1.0);
    m->Gain[0].Set(1.0);
    m->Gain[2].Set(0.5);
    rig.Run();
    EXPECT_EQ(rig.Out(0)[0], 0.5f);

    // The master changes while inlet 2 is unconnected: channel 2's ramp gets its target anyway.
    m->MasterGain.Set(0.8);
    rig.Run(2);
    EXPECT_FLOAT_EQ(rig.Out(0)[0], 0.4f);
    rig.Feed(2, 1.0f);
    rig.Run();
    // Channel 2 glides from 0.5 (its first value) to 0.5 x 0.8 within its first mixed block.
    EXPECT_NEAR(rig.Out(0)[0], 0.4 + 0.5 - 0.1 / 256, 1e-6);
    EXPECT_FLOAT_EQ(rig.Out(0)[DQBlockSize - 1], 0.4f + 0.4f);
    rig.Run();
    EXPECT_FLOAT_EQ(rig.Out(0)[0], 0.8f);
    EXPECT_FLOAT_EQ(rig.Out(0)[DQBlockSize - 1], 0.8f);

    // Unplugged again, the channel no longer counts.
    rig.Unplug(0);
    rig.Run();
    EXPECT_FLOAT_EQ(rig.Out(0)[7], 0.4f);
}

TEST(StereoMixer, PairsOfOneSidePlayOnBoth)
{
    auto* s = new PXS2Mixer;
    ProcessorRig rig(s);
    s->MasterGain.Set(1.0);
    s->Gain[0].Set(0.5);
    s->Gain[1].Set(0.25);
    DQSignal& x = rig.Feed(1);  // only the right side of pair 0
    FillTestWave(x);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        ASSERT_EQ(rig.Out(0)[n], static_cast<float>(x[n] * 0.5));
        ASSERT_EQ(rig.Out(1)[n], static_cast<float>(x[n] * 0.5));
    }

    // Pair 1 connected on both sides adds its own left and right.
    DQSignal& y = rig.Feed(2);
    DQSignal& z = rig.Feed(3);
    FillTestWave(y, 1.0f);
    FillTestWave(z, 2.0f);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        ASSERT_EQ(rig.Out(0)[n], static_cast<float>(static_cast<float>(x[n] * 0.5) + y[n] * 0.25));
        ASSERT_EQ(rig.Out(1)[n], static_cast<float>(static_cast<float>(x[n] * 0.5) + z[n] * 0.25));
    }

    // While a pair's gain ramps, both of its sides see the same gain at every sample.
    s->Gain[1].Set(1.0);
    y.Fill(1.0f);
    z.Fill(1.0f);
    rig.Unplug(1);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], rig.Out(1)[n]);
    EXPECT_EQ(rig.Out(0)[DQBlockSize - 1], 1.0f);
}

TEST(PanPotMixer, PanLawTable)
{
    PXP2Mixer p;
    const PXPanLookup& T = p.PanLaw();
    struct Row {
        double pan, value;
    };
    const Row rows[] = {{0.0, 1.0}, {0.25, 1.2071068}, {0.5, 1.0}, {0.75, 0.5}};
    for (const Row& r : rows) {
        EXPECT_NEAR(T(r.pan), r.value, 1e-7) << r.pan;
        EXPECT_NEAR(T(r.pan), PanCurve(r.pan), 1e-7) << r.pan;
    }
    EXPECT_LT(std::abs(T(1.0)), 3e-8);
    EXPECT_EQ(T(1.0), p.PanLaw().table->Points()[1024]) << "the guard point";
    EXPECT_EQ(T(-0.5), T(0.0));
    EXPECT_EQ(T(2.0), T(1.0));
    // Between the points the law is interpolated.
    for (double pan : {0.1, 0.3, 0.4567, 0.7, 0.9999})
        EXPECT_NEAR(T(pan), PanCurve(pan), 2e-6) << pan;
}

TEST(PanPotMixer, PannedChannelsAndTheirSum)
{
    struct Row {
        double pan, left, right;  // gains for an input of 1
    };
    const Row rows[] = {
        {0.0, 1.0, 0.0}, {0.5, 1.0, 1.0}, {1.0, 0.0, 1.0}, {0.25, 1.2071068, 0.5}, {0.3, 1.19840, 0.61062},
    };
    for (const Row& r : rows) {
        auto* p = new PXP2Mixer;
        ProcessorRig rig(p);
        rig.Feed(0, 1.0f);
        p->MasterGain.Set(1.0);
        p->Gain[0].Set(1.0);
        p->Pan[0].Set(r.pan);
        rig.Run();
        EXPECT_NEAR(rig.Out(0)[0], r.left, 5e-6) << r.pan;
        EXPECT_NEAR(rig.Out(1)[0], r.right, 5e-6) << r.pan;
        EXPECT_EQ(rig.Out(0)[0], rig.Out(0)[DQBlockSize - 1]);
    }

    // Two channels panned apart, each with its own gain.
    auto* p = new PXP2Mixer;
    ProcessorRig rig(p);
    rig.Feed(0, 1.0f);
    rig.Feed(1, -1.0f);
    p->MasterGain.Set(0.5);
    p->Gain[0].Set(1.0);
    p->Gain[1].Set(0.5);
    p->Pan[0].Set(0.0);
    p->Pan[1].Set(1.0);
    rig.Run();
    EXPECT_FLOAT_EQ(rig.Out(0)[0], 0.5f);
    EXPECT_FLOAT_EQ(rig.Out(1)[0], -0.25f);

    // A pan change glides on both sides over one block.
    p->Pan[0].Set(1.0);
    rig.Run();
    EXPECT_NEAR(rig.Out(0)[0], 0.5 - 0.5 / 256, 1e-6);
    EXPECT_NEAR(rig.Out(0)[DQBlockSize - 1], 0.0, 1e-7);
    EXPECT_NEAR(rig.Out(1)[DQBlockSize - 1], 0.5 - 0.25, 1e-7);
}

// Values a damaged document, preset or controller can bring: the processor keeps them, but
// computes with a gain in range (not a number: 0) and a pan in range (not a number: the centre).
TEST(Mixers, BadGainsAndPansAreTakenInRange)
{
    struct Row {
        double gain, pan;
        double left, right;  // gains for an input of 1
    };
    const Row rows[] = {
        {NaN, 0.5, 0.0, 0.0},  {Inf, 0.5, 0.0, 0.0},    {-Inf, 0.5, 0.0, 0.0}, {-2.0, 0.5, 0.0, 0.0},
        {7.0, 0.5, 1.0, 1.0},  {1.0, NaN, 1.0, 1.0},    {1.0, Inf, 1.0, 1.0},  {1.0, -3.0, 1.0, 0.0},
        {1.0, 9.0, 0.0, 1.0},  {NaN, NaN, 0.0, 0.0},
    };
    for (const Row& r : rows) {
        auto* p = new PXP2Mixer;
        ProcessorRig rig(p);
        rig.Feed(0, 1.0f);
        p->MasterGain.Set(1.0);
        p->Gain[0].Set(r.gain);
        p->Pan[0].Set(r.pan);
        rig.Run(2);
        EXPECT_NEAR(rig.Out(0)[5], r.left, 1e-7) << r.gain << " " << r.pan;
        EXPECT_NEAR(rig.Out(1)[5], r.right, 1e-7) << r.gain << " " << r.pan;
        EXPECT_TRUE(std::isnan(r.gain) ? std::isnan(p->Gain[0].Get()) : p->Gain[0].Get() == r.gain)
            << "the property keeps what was stored";
        // A good value afterwards is followed as usual.
        p->Gain[0].Set(0.5);
        p->Pan[0].Set(0.0);
        rig.Run(2);
        EXPECT_FLOAT_EQ(rig.Out(0)[5], 0.5f);
    }

    for (double bad : {NaN, Inf, -1.0, 4.0}) {
        auto* m = new PXM2Mixer;
        ProcessorRig rig(m);
        rig.Feed(1, 1.0f);
        m->MasterGain.Set(bad);
        m->Gain[1].Set(0.5);
        rig.Run();
        EXPECT_FLOAT_EQ(rig.Out(0)[0], bad == 4.0 ? 0.5f : 0.0f) << bad;
        m->MasterGain.Set(1.0);
        rig.Run(2);
        EXPECT_FLOAT_EQ(rig.Out(0)[0], 0.5f) << bad;
    }
}

}  // namespace
