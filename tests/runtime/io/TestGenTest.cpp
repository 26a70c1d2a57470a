/*
 * Tests the test signal generator, rendered through a graph into a SinkProcessor. The tests cover
 * silence on creation, gain smoothing, clamping the frequency to 10..20000 Hz with no phase jump,
 * decay to exact zeros, the range and level of the noise, the phasor's stability over ten minutes,
 * noise seeded from a clock, and the property table. Render runs whole blocks covering the
 * requested time and returns what the sink recorded, so its length is rounded up to a multiple of
 * DQBlockSize. Rms and Frequency measure the rendered samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <sstream>
#include <vector>

#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXTestSignalGenerator.h"
#include "SignalMeasures.h"
#include "TestProcessors.h"

namespace {

// A TestGen in a graph with one consumer, rendered block by block.
class TestGenRender : public testing::Test {
protected:
    TestGenRender()
    {
        gen = new PXTestSignalGenerator();
        gen->SetContext(&graph);
        sink = new SinkProcessor(&graph);
        sink->record = &out;
        graph.Connect(gen, 0, sink, 0);
    }

    // Renders `seconds` and returns what was rendered in that time.
    std::vector<float> Render(double seconds)
    {
        out.clear();
        // Rounds up to whole blocks, e.g. 8.6 blocks' worth of time renders 9 blocks.
        const int blocks = static_cast<int>(std::ceil(seconds * DQSampleRate / DQBlockSize));
        for (int b = 0; b < blocks; ++b) graph.Process();
        return out;
    }

    DQDynSigContext graph;  // deletes the pipes
    PXTestSignalGenerator* gen;
    SinkProcessor* sink;
    std::vector<float> out;
};

TEST_F(TestGenRender, NewGeneratorIsSilentAndSineSettlesToFullLevel)
{
    const auto silent = Render(0.05);
    // A new generator's amplitude is 0, so every sample is exactly zero.
    EXPECT_EQ(std::count(silent.begin(), silent.end(), 0.0f), static_cast<long>(silent.size()));

    gen->Amplitude.Set(1.0);
    const auto x = Render(0.3);
    // The gain rises with the 20 Hz smoothing; after a tenth of a second the sine is within 0.1 %.
    const size_t settled = static_cast<size_t>(0.1 * DQSampleRate);
    float peak = 0.0f;
    for (size_t i = settled; i < x.size(); ++i) peak = std::max(peak, std::abs(x[i]));
    EXPECT_NEAR(peak, 1.0, 1e-3);
    // A full-scale sine has an RMS of 1/√2 ≈ 0.707.
    EXPECT_NEAR(Rms(std::span(x).subspan(settled)), std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(Frequency(x), 440.0, 0.05);
}

TEST_F(TestGenRender, FrequencyChangesWithoutPhaseJump)
{
    gen->Amplitude.Set(0.5);
    struct Case {
        double set, want;
    };
    // Values outside 10..20000 Hz are clamped (5 → 10, 1e9 → 20000), and NaN also becomes 10.
    const Case cases[] = {{1000.0, 1000.0}, {55.5, 55.5}, {20000.0, 20000.0}, {5.0, 10.0}, {1e9, 20000.0},
                          {std::numeric_limits<double>::quiet_NaN(), 10.0}};
    for (const Case& c : cases) {
        gen->Frequency.Set(c.set);
        // The first 0.05 s after the change is thrown away, so the measured second follows the
        // change.
        Render(0.05);
        const auto x = Render(1.0);
        EXPECT_TRUE(AllFinite(x)) << c.set;
        // Frequency is only measured for targets below 15000 Hz; RMS is checked for every case.
        if (c.want < 15000.0) {
            EXPECT_NEAR(Frequency(x), c.want, c.want * 1e-4) << c.set;
        }
        EXPECT_NEAR(Rms(x), 0.5 * std::sqrt(0.5), 2e-3) << c.set;
    }
    // At a change, the next sample continues the old one's phase: no step larger than the new
    // frequency's largest per-sample change.
    gen->Frequency.Set(100.0);
    Render(0.1);
    const auto before = Render(0.01);
    gen->Frequency.Set(200.0);
    const auto after = Render(0.01);
    // A sine of amplitude A and frequency f changes by at most A·2πf / rate per sample; here A =
    // 0.5 and f = 200, with a 1 % margin.
    const double maxStep = 0.5 * 2.0 * std::numbers::pi * 200.0 / DQSampleRate * 1.01;
    EXPECT_LE(std::abs(after.front() - before.back()), maxStep);
}

TEST_F(TestGenRender, AmplitudeZeroDecaysToExactSilence)
{
    gen->Amplitude.Set(1.0);
    Render(0.2);
    gen->Amplitude.Set(0.0);
    const auto x = Render(2.0);
    EXPECT_EQ(x.back(), 0.0f);
    EXPECT_EQ(x[x.size() - DQBlockSize], 0.0f) << "a whole block of exact zeros once the gain is below 1e-7";
    // NaN, infinity and a negative amplitude must give finite output, and the generator must then
    // settle to 0.25.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -3.0}) {
        gen->Amplitude.Set(bad);
        const auto y = Render(0.1);
        EXPECT_TRUE(AllFinite(y)) << bad;
        gen->Amplitude.Set(0.25);
        const auto z = Render(0.5);
        EXPECT_TRUE(AllFinite(z)) << "recovers after " << bad;
        EXPECT_NEAR(Rms(std::span(z).subspan(z.size() / 2)), 0.25 * std::sqrt(0.5), 1e-3);
    }
}

TEST_F(TestGenRender, NoiseStaysInRangeAndSineResumesWhereItStood)
{
    gen->Amplitude.Set(1.0);
    Render(0.3);
    const auto sine = Render(0.01);
    gen->Waveform.Set(0);
    gen->Frequency.Set(2000.0);  // taken only when the sine resumes
    const auto noise = Render(1.0);
    float low = 1.0f, high = -1.0f;
    for (size_t i = static_cast<size_t>(0.2 * DQSampleRate); i < noise.size(); ++i) {
        low = std::min(low, noise[i]);
        high = std::max(high, noise[i]);
    }
    EXPECT_GE(low, -1.0f);
    // The noise stays within [-1, 1 - 2/32768] and comes near both ends.
    EXPECT_LE(high, 1.0f - 2.0f / 32768.0f);
    EXPECT_LT(low, -0.99f);
    EXPECT_GT(high, 0.99f);
    // Uniform noise on [-1, 1] has an RMS of 1/√3 ≈ 0.577.
    EXPECT_NEAR(Rms(std::span(noise).subspan(noise.size() / 2)), 1.0 / std::sqrt(3.0), 0.01);
    EXPECT_GT(std::abs(Frequency(noise) - 440.0), 100.0);

    gen->Waveform.Set(1);
    const auto resumed = Render(0.5);
    // The phasor stood still while the noise played: the sine goes on from its last sample.
    const double maxStep = 2.0 * std::numbers::pi * 2000.0 / DQSampleRate * 1.01;
    EXPECT_LE(std::abs(resumed.front() - sine.back()), maxStep);
    EXPECT_NEAR(Frequency(resumed), 2000.0, 0.5);
}

TEST_F(TestGenRender, EveryWaveformOtherThanOneIsNoise)
{
    gen->Amplitude.Set(1.0);
    for (int waveform : {0, 2, -1, 7}) {
        gen->Waveform.Set(waveform);
        Render(0.2);
        const auto x = Render(0.5);
        EXPECT_NEAR(Rms(x), 1.0 / std::sqrt(3.0), 0.01) << waveform;
        EXPECT_GT(std::abs(Frequency(x) - 440.0), 100.0) << waveform;
    }
    gen->Waveform.Set(1);
    Render(0.2);
    EXPECT_NEAR(Frequency(Render(0.5)), 440.0, 0.1);
}

TEST_F(TestGenRender, PhasorKeepsUnitAmplitudeForTenMinutes)
{
    gen->Amplitude.Set(1.0);
    gen->Frequency.Set(1234.5);
    const int blocks = static_cast<int>(600.0 * DQSampleRate / DQBlockSize);
    for (int b = 0; b < blocks; ++b) {
        graph.Process();
        // Empties the sink once it passes 65536 samples, so ten minutes of output do not pile up.
        if (out.size() > 1 << 16) out.clear();
    }
    const auto x = Render(0.1);
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::abs(v));
    // After 600 s the phasor's magnitude has not drifted: the peak is within 1e-4 of 1.
    EXPECT_NEAR(peak, 1.0f, 1e-4);
}

TEST(TestGenNoise, GeneratorsMadeInTheSameSecondShareTheSeed)
{
    auto* saved = NoiseGenerator::SeedClock;
    // With a fixed seed clock both generators get the same seed, so their noise must match; the
    // real clock is put back afterwards.
    NoiseGenerator::SeedClock = [] { return std::time_t{1234567}; };
    std::vector<float> first, second;
    for (auto* samples : {&first, &second}) {
        PXTestSignalGenerator g;
        g.Waveform.Set(0);
        g.Amplitude.Set(1.0);
        for (int b = 0; b < 40; ++b) {
            g.Process();
            samples->insert(samples->end(), g.OutletBuffer(0).Samples(), g.OutletBuffer(0).Samples() + DQBlockSize);
        }
    }
    NoiseGenerator::SeedClock = saved;
    EXPECT_EQ(first, second);
}

TEST(TestGenProperties, TableHasTheThreeProperties)
{
    PXTestSignalGenerator g;
    DQPropertyTable* table = g.GetPropertyTable();
    ASSERT_EQ(table->GetCount(), 3);
    struct Row {
        const char* name;
        uint16_t type;
        const DQPropertyUnits* units;
        double min, max;
    };
    const Row rows[] = {{"Amplitude", DQProperty::DoubleType, &DQGainUnitsInstance, 0.0, 1.0},
                        {"Frequency", DQProperty::DoubleType, &DQFrequencyUnitsInstance, 10.0, 20000.0},
                        {"Waveform", DQProperty::IntType, &DQAbstractUnitsInstance, 0.0, 1.0}};
    for (int i = 0; i < 3; ++i) {
        const DQPropertyInfo* info = table->GetPropertyInfo(i);
        EXPECT_STREQ(info->GetName(), rows[i].name);
        EXPECT_EQ(table->GetProperty(i)->GetTypeTag(), rows[i].type);
        EXPECT_EQ(info->GetUnits(), rows[i].units) << rows[i].name;
        EXPECT_EQ(info->GetMinimum(), rows[i].min);
        EXPECT_EQ(info->GetMaximum(), rows[i].max);
        EXPECT_TRUE(info->IsPersistent()) << rows[i].name;
        // A new generator takes every value on its first block.
        EXPECT_TRUE(table->GetProperty(i)->IsChanged()) << rows[i].name;
    }
    std::ostringstream text;
    table->Write(text);
    // The text form gives the defaults: amplitude 0, 440 Hz and waveform 1, the sine.
    EXPECT_EQ(text.str(), "{ 0, 440, 1 }");
}

}  // namespace
