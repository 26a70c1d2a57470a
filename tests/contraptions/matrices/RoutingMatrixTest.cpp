#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "PXRoutingMatrix.h"
#include "ProcessorRig.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(RoutingMatrix, GatesAreNamedInputByInput)
{
    PX4x4Matrix m4;
    PX8x8Matrix m8;
    DQPropertyTable* t4 = m4.GetPropertyTable();
    DQPropertyTable* t8 = m8.GetPropertyTable();
    ASSERT_EQ(t4->GetCount(), 17);
    ASSERT_EQ(t8->GetCount(), 65);
    EXPECT_STREQ(t4->GetPropertyInfo(0)->GetName(), "FadeTime");
    EXPECT_STREQ(t4->GetPropertyInfo(2)->GetName(), "Gate1_2");
    EXPECT_STREQ(t4->GetPropertyInfo(5)->GetName(), "Gate2_1");
    EXPECT_STREQ(t4->GetPropertyInfo(16)->GetName(), "Gate4_4");
    EXPECT_STREQ(t8->GetPropertyInfo(64)->GetName(), "Gate8_8");
    EXPECT_STREQ(t8->GetPropertyInfo(12)->GetName(), "Gate2_4");
    // The gate of input 2 to output 3 (from 1) is the processor's gate (1, 2) (from 0).
    EXPECT_EQ(t4->FindProperty("Gate2_3"), &m4.Gate(1, 2));
    EXPECT_EQ(t8->FindProperty("Gate7_5"), &m8.Gate(6, 4));
}

TEST(RoutingMatrix, NewMatrixIsSilentAndSettledGateIsAnExactCopy)
{
    auto* m = new PX4x4Matrix;
    ProcessorRig rig(m);
    for (int i = 0; i < 4; ++i) FillTestWave(rig.Feed(i), static_cast<float>(i));
    for (int j = 0; j < 4; ++j) m->OutletBuffer(j).Fill(0.5f);
    rig.Run();
    for (int j = 0; j < 4; ++j)
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(j)[n], 0.0f) << "output " << j;

    m->Gate(1, 2).Set(true);
    rig.Run(static_cast<int>(0.2 * DQSampleRate / DQBlockSize));
    EXPECT_EQ(m->Level(1, 2), 1.0);
    rig.Run();
    const DQSignal& in2 = m->InletSignal(1);
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(2)[n], in2[n]);
    for (int j : {0, 1, 3})
        for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(j)[n], 0.0f);

    // A second gate to the same output adds its input.
    m->Gate(3, 2).Set(true);
    m->FadeTime.Set(0.0);
    rig.Run();
    const DQSignal& in4 = m->InletSignal(3);
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(2)[n], in2[n] + in4[n]);
}

// Gates set before the first block, as a document or preset sets them, and gates found after a
// reset (an export, a play from the song's start) are where the levels start: nothing fades in.
TEST(RoutingMatrix, GatesBeforeTheFirstBlockAndAfterAResetAreTakenWithoutAFade)
{
    auto* m = new PX4x4Matrix;
    ProcessorRig rig(m);
    DQSignal& in = rig.Feed(1);
    FillTestWave(in);
    m->Gate(1, 2).Set(true);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(2)[n], in[n]);

    m->Gate(1, 2).Set(false);
    m->Gate(1, 3).Set(true);
    rig.Run();
    EXPECT_GT(m->Level(1, 2), 0.1) << "a gate switched while playing glides";
    EXPECT_LT(m->Level(1, 3), 0.9);
    m->Reset();
    rig.Run();
    EXPECT_EQ(m->Level(1, 2), 0.0);
    EXPECT_EQ(m->Level(1, 3), 1.0);
    for (uint32_t n = 0; n < DQBlockSize; ++n) {
        ASSERT_EQ(rig.Out(2)[n], 0.0f);
        ASSERT_EQ(rig.Out(3)[n], in[n]);
    }
}

TEST(RoutingMatrix, FiftyMillisecondFade)
{
    auto* m = new PX4x4Matrix;
    ProcessorRig rig(m);
    rig.Feed(0, 1.0f);
    rig.Run();
    m->Gate(0, 1).Set(true);
    const auto rise = rig.Render(1, 23);  // 5888 samples
    const double a = 0.99715454;
    EXPECT_NEAR(rise[0], 1.0 - a, 1e-7);
    EXPECT_NEAR(rise[1], 1.0 - a * a, 1e-7);
    EXPECT_NEAR(rise[999], 1.0 - std::pow(a, 1000), 1e-6);
    // The level passes 0.9999999 at sample 5657 and is exactly 1 from then on.
    EXPECT_LT(rise[5655], 1.0f);
    EXPECT_EQ(rise[5656], 1.0f);
    EXPECT_EQ(rise.back(), 1.0f);
    EXPECT_EQ(m->Level(0, 1), 1.0);

    // Switched off, the level falls by a per sample down to exact silence.
    m->Gate(0, 1).Set(false);
    const auto fall = rig.Render(1, 40);
    EXPECT_NEAR(fall[0], a, 1e-7);
    EXPECT_NEAR(fall[100] / fall[99], a, 1e-6);
    EXPECT_EQ(fall.back(), 0.0f);
    EXPECT_EQ(m->Level(0, 1), 0.0);

    // Switching again mid-glide turns back from where the level stands.
    m->Gate(0, 1).Set(true);
    rig.Run(2);
    const double reached = m->Level(0, 1);
    m->Gate(0, 1).Set(false);
    rig.Run();
    EXPECT_NEAR(rig.Out(1)[0], reached * a, 1e-7);
}

TEST(RoutingMatrix, ShortAndBadFadeTimesSwitchAtOnce)
{
    // Under two samples (0.045 ms) the gates switch within one sample; so does a fade time that
    // is not a number or is negative. Two samples still glide.
    struct Row {
        double fadeTime;  // ms
        bool immediate;
    };
    const Row rows[] = {{0.0, true},  {0.02, true},  {0.045, true}, {NaN, true},  {-5.0, true},
                        {-Inf, true}, {0.0454, false}, {1.0, false},  {50.0, false}};
    for (const Row& r : rows) {
        auto* m = new PX8x8Matrix;
        ProcessorRig rig(m);
        DQSignal& in = rig.Feed(7);
        FillTestWave(in);
        m->FadeTime.Set(r.fadeTime);
        rig.Run();
        m->Gate(7, 0).Set(true);
        rig.Run();
        if (r.immediate) {
            for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], in[n]) << r.fadeTime;
        } else {
            EXPECT_LT(std::abs(rig.Out(0)[0]), std::abs(in[0]) * 0.9) << r.fadeTime;
        }
        m->Gate(7, 0).Set(false);
        rig.Run();
        if (r.immediate) {
            for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(0)[n], 0.0f) << r.fadeTime;
        }
    }

    // Beyond the longest fade time (100 s) the gates glide as slowly as at it.
    const double c = 2.0 - std::cos(2.0 * 3.1415926 / (100.0 * DQSampleRate));
    const double a = c - std::sqrt(c * c - 1.0);
    for (double longest : {100000.0, Inf, 1e300}) {
        auto* m = new PX4x4Matrix;
        ProcessorRig rig(m);
        rig.Feed(0, 1.0f);
        m->FadeTime.Set(longest);
        rig.Run();
        m->Gate(0, 0).Set(true);
        const auto x = rig.Render(0, 100);
        EXPECT_NEAR(x.back(), 1.0 - std::pow(a, 25600.0), 1e-6) << longest;
    }
}

TEST(RoutingMatrix, UnconnectedInputsStillMoveTheirLevels)
{
    auto* m = new PX4x4Matrix;
    ProcessorRig rig(m);
    m->Gate(2, 3).Set(true);
    rig.Run(30);
    EXPECT_EQ(m->Level(2, 3), 1.0);
    DQSignal& in = rig.Feed(2);
    FillTestWave(in);
    rig.Run();
    for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(rig.Out(3)[n], in[n]);
}

// The matrix mixes output by output, input by input, one curve step before every sample. Gates
// toggled at random while other routes still glide, into outputs with several inputs at once,
// give exactly the samples of that definition.
TEST(RoutingMatrix, ManyGlidingRoutesMixAsDefined)
{
    constexpr int M = 8;
    auto* m = new PX8x8Matrix;
    ProcessorRig rig(m);
    for (int i = 0; i < M; ++i)
        if (i != 5) FillTestWave(rig.Feed(i), 0.9f * static_cast<float>(i));  // inlet 5 stays unconnected
    m->FadeTime.Set(3.0);
    rig.Run();  // every level at its gate, off
    const double c = 2.0 - std::cos(2.0 * 3.1415926 / (0.003 * DQSampleRate));
    const double a = c - std::sqrt(c * c - 1.0), b = 1.0 - a;

    double levels[M][M] = {};
    bool gates[M][M] = {};
    std::vector<float> expected(DQBlockSize);
    uint32_t seed = 12345;
    for (int block = 0; block < 120; ++block) {
        for (int t = 0; t < 6; ++t) {
            seed = seed * 1103515245u + 12345u;
            const int i = static_cast<int>((seed >> 16) % M), j = static_cast<int>((seed >> 8) % M);
            gates[i][j] = !gates[i][j];
            m->Gate(i, j).Set(gates[i][j]);
        }
        rig.Run();
        for (int j = 0; j < M; ++j) {
            for (int i = 0; i < M; ++i) {
                const DQSignal& in = m->InletSignal(i);
                double& l = levels[i][j];
                for (uint32_t n = 0; n < DQBlockSize; ++n) {
                    float term;
                    if (gates[i][j] && l == 1.0) {
                        term = in[n];
                    } else if (!gates[i][j] && l == 0.0) {
                        if (i == 0) expected[n] = 0.0f;
                        continue;
                    } else {
                        l = gates[i][j] ? a * l + b : a * l;
                        if (gates[i][j] && l > 0.9999999) l = 1.0;
                        if (!gates[i][j] && l < 1e-7) l = 0.0;
                        expected[n] = static_cast<float>(i == 0 ? in[n] * l : expected[n] + in[n] * l);
                        continue;
                    }
                    expected[n] = i == 0 ? term : expected[n] + term;
                }
            }
            for (uint32_t n = 0; n < DQBlockSize; ++n)
                ASSERT_EQ(rig.Out(j)[n], expected[n]) << "block " << block << " output " << j << " sample " << n;
        }
        for (int i = 0; i < M; ++i)
            for (int j = 0; j < M; ++j) ASSERT_EQ(m->Level(i, j), levels[i][j]);
    }
}

}  // namespace
