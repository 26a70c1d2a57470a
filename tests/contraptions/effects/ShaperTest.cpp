#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "PXShaper.h"
#include "ProcessorRig.h"

namespace {

constexpr int BlocksPerSecond = static_cast<int>(DQSampleRate / DQBlockSize);

// A shaper with its gains set, settled for two seconds on a held input.
struct Settled {
    PXShaper* shaper = new PXShaper;
    ProcessorRig rig{shaper};
    DQSignal& in = rig.Feed(0);

    Settled(double inputGain, double outputGain, std::initializer_list<std::pair<int, double>> weights = {})
    {
        shaper->InputGain.Set(inputGain);
        shaper->OutputGain.Set(outputGain);
        if (weights.size() > 0)
            for (auto& w : shaper->Weights) w.Set(0.0);
        for (auto [k, value] : weights) shaper->Weights[k].Set(value);
        in.Fill(0.0f);
        rig.Run(2 * BlocksPerSecond);
    }
    // The settled output for a constant input.
    float Play(float x)
    {
        in.Fill(x);
        rig.Run(2 * BlocksPerSecond);
        return rig.Out(0)[DQBlockSize - 1];
    }
};

TEST(Shaper, SmootherPoleAtTheBlockRate)
{
    PXShaper shaper;
    EXPECT_NEAR(shaper.SmootherPole(), 0.975756, 2e-6);
}

TEST(Shaper, PolynomialsStartFromZero)
{
    std::array<float, PXShaper::WeightCount> w{};
    w[1] = 1.0f;  // P_2 = 2x^2
    EXPECT_FLOAT_EQ(PXShaper::ShapingFunction(w, 0.5f), 0.5f);
    w = {};
    w[2] = 1.0f;  // P_3 = 4x^3 - x
    EXPECT_FLOAT_EQ(PXShaper::ShapingFunction(w, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(PXShaper::ShapingFunction(w, 1.0f), 3.0f);
}

TEST(Shaper, RenderedTransferThroughTheTables)
{
    struct Row {
        double inputGain, outputGain;
        int weight;
        float in, out;
        float tolerance;
    };
    const Row rows[] = {
        // S(x) = x at input gain 0.5: the gain table doubles, the shaping table is read at the
        // nearest entries below 0 (n = 255 stands for -0.25).
        {0.5, 1.0, 0, 0.5f, 0.5f, 1e-5f},
        {0.5, 1.0, 0, -0.5f, -0.498047f, 1e-5f},
        // Input gain 1 reads the gain table's guard point, 1 / (1023 / 1024).
        {1.0, 1.0, 0, 0.5f, 0.5f * 1024.0f / 1023.0f, 1e-5f},
        // 2x^2 alone, normalised by 1 / (2 (1023/1024)^2) = 0.500978.
        {1.0, 1.0, 1, 1.0f, 2.0f * (1023.0f / 1024.0f) * (1023.0f / 1024.0f) * 0.500978f, 1e-4f},
        {1.0, 1.0, 1, 0.5f, 0.5f * 0.500978f, 1e-4f},
        {1.0, 1.0, 1, -0.5f, 0.5f * 0.500978f, 2e-3f},
        // Input gain 0 reads gain entry 0, which is 0: silence.
        {0.0, 1.0, 0, 0.9f, 0.0f, 0.0f},
        // Beyond full scale the last point, S(1023/1024), is read.
        {1.0, 0.5, 0, 4.0f, 0.5f, 1e-5f},
    };
    for (const Row& r : rows) {
        Settled s(r.inputGain, r.outputGain, {{r.weight, 1.0}});
        EXPECT_NEAR(s.Play(r.in), r.out, r.tolerance) << r.inputGain << " " << r.weight << " " << r.in;
    }
}

TEST(Shaper, AllWeightsZeroIsSilent)
{
    Settled s(1.0, 1.0, {});
    for (auto& w : s.shaper->Weights) w.Set(0.0);
    EXPECT_EQ(s.Play(0.7f), 0.0f);
}

TEST(Shaper, AWeightChangeFadesFromTheOldFunctionToTheNew)
{
    // x, then 2x^2: the block after the change glides from one to the other; the next block
    // plays only the new function.
    Settled s(1.0, 1.0, {{0, 1.0}});
    s.Play(0.5f);
    const float before = s.rig.Out(0)[DQBlockSize - 1];
    s.shaper->Weights[0].Set(0.0);
    s.shaper->Weights[1].Set(1.0);
    s.rig.Run();
    const DQSignal& out = s.rig.Out(0);
    EXPECT_NEAR(out[0], before, 0.02f);
    for (uint32_t i = 1; i < DQBlockSize; ++i) EXPECT_TRUE(std::isfinite(out[i]));
    s.rig.Run(2 * BlocksPerSecond);
    EXPECT_NEAR(s.rig.Out(0)[0], 0.5f * 0.500978f, 1e-4f);
}

// A new shaper, and one after a reset, plays its settings from the first sample: no fade in from
// silence or from an empty function, whatever it played before the reset.
TEST(Shaper, FirstSampleAtFullLevelNewAndAfterAReset)
{
    PXShaper* shaper = new PXShaper;
    ProcessorRig rig{shaper};
    DQSignal& in = rig.Feed(0);
    shaper->InputGain.Set(1.0);
    shaper->OutputGain.Set(1.0);
    in.Fill(0.5f);
    const float level = 0.5f * 1024.0f / 1023.0f;  // S(x) = x at input gain 1, normalised
    for (int round = 0; round < 2; ++round) {
        rig.Run();
        EXPECT_NEAR(rig.Out(0)[0], level, 1e-6f) << "round " << round;
        EXPECT_NEAR(rig.Out(0)[DQBlockSize - 1], level, 1e-6f) << "round " << round;
        // Something else for a while, then back to the settings above through a reset.
        shaper->Weights[0].Set(0.0);
        shaper->Weights[1].Set(1.0);
        shaper->OutputGain.Set(0.25);
        rig.Run(BlocksPerSecond);
        shaper->Weights[0].Set(1.0);
        shaper->Weights[1].Set(0.0);
        shaper->OutputGain.Set(1.0);
        shaper->Reset();
    }
}

TEST(Shaper, HostileValuesStayFinite)
{
    // Weights and gains read from a broken document, and NaN and infinite inputs.
    std::string doc = "inf -inf";
    for (int k = 0; k < PXShaper::WeightCount; ++k) doc += k % 3 == 0 ? " nan" : k % 3 == 1 ? " 1e300" : " -inf";
    PXShaper* shaper = new PXShaper;
    ProcessorRig rig(shaper);
    std::istringstream in(doc);
    shaper->ReadProperties(in);
    shaper->InputGain.Set(std::numeric_limits<double>::infinity());
    shaper->OutputGain.Set(1e300);
    DQSignal& signal = rig.Feed(0);
    for (int b = 0; b < BlocksPerSecond; ++b) {
        FillTestWave(signal, static_cast<float>(b));
        signal[5] = std::numeric_limits<float>::quiet_NaN();
        signal[6] = std::numeric_limits<float>::infinity();
        signal[7] = -std::numeric_limits<float>::infinity();
        rig.Run();
        for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_TRUE(std::isfinite(rig.Out(0)[i])) << b << " " << i;
    }
}

}  // namespace
