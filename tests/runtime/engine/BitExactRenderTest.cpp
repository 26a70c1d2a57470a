// Renders a fixed patch and every block routine of the signal library over fixed inputs, and
// compares a hash of the samples with the hash the scalar implementation produced. The block
// loops are vectorised and multiversioned for speed; this proves they still compute every sample
// bit for bit as before (no fused multiply-add, no reassociation). A NaN counts as one value
// whatever its payload, since the order of a commutative operation's operands may legitimately
// differ between the copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DQAllpass.h"
#include "DQBlockFilters.h"
#include "DQBlockHelpers.h"
#include "DQComb.h"
#include "DQDelayLine.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"
#include "NoiseGenerator.h"
#include "PXTestSignalGenerator.h"
#include "PhasorOscillator.h"
#include "WetDryGains.h"

namespace {

// FNV-1a over the bit patterns of the samples.
class SampleHash {
public:
    void Add(float x) noexcept
    {
        uint32_t bits;
        if (std::isnan(x)) {
            bits = 0x7fc00000u;
        } else {
            std::memcpy(&bits, &x, sizeof bits);
        }
        for (int k = 0; k < 4; ++k) {
            value ^= (bits >> (8 * k)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
    void Add(const DQSignal& s) noexcept
    {
        for (uint32_t i = 0; i < DQBlockSize; ++i) Add(s[i]);
    }
    uint64_t Value() const noexcept { return value; }

private:
    uint64_t value = 14695981039346656037ull;
};

// A deterministic test signal: a mix of ordinary values with zeros of both signs, tiny and huge
// values, infinities and NaNs at fixed places, different for every seed.
DQSignal TestBlock(uint32_t seed, bool specials = true)
{
    DQSignal s;
    uint32_t state = seed * 2654435761u + 1u;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        state = state * 1664525u + 1013904223u;
        s[i] = static_cast<float>(static_cast<int32_t>(state) / 2147483648.0 * 1.7);
    }
    if (specials) {
        s[3] = 0.0f;
        s[4] = -0.0f;
        s[17] = 1e-41f;  // denormal
        s[18] = -3e-39f;
        s[40] = 3e38f;
        s[41] = -2.5e38f;
        s[77] = std::numeric_limits<float>::infinity();
        s[78] = -std::numeric_limits<float>::infinity();
        s[99] = std::numeric_limits<float>::quiet_NaN();
        s[255] = 1e-7f;
    }
    return s;
}

// Every whole-block operation of DQSignal, on distinct arguments and on the signal itself.
uint64_t SignalOperationsHash()
{
    SampleHash h;
    const DQSignal a = TestBlock(1), b = TestBlock(2);
    const float scalars[] = {0.5f, -1.25f, 0.0f, -0.0f, 3e-39f, 1e30f, 7.1f};
    using Op = std::function<void(DQSignal&, const DQSignal&, const DQSignal&, float)>;
    const std::vector<Op> ops = {
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float) { x.Copy(p); },
        [](DQSignal& x, const DQSignal&, const DQSignal&, float v) { x.Fill(v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float) { x.Add(p); },
        [](DQSignal& x, const DQSignal&, const DQSignal&, float v) { x.AddScalar(v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float) { x.Subtract(p); },
        [](DQSignal& x, const DQSignal&, const DQSignal&, float v) { x.SubtractScalar(v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float) { x.Multiply(p); },
        [](DQSignal& x, const DQSignal&, const DQSignal&, float v) { x.Scale(v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float) { x.Divide(p); },
        [](DQSignal& x, const DQSignal&, const DQSignal&, float v) { x.DivideByScalar(v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float v) { x.AddSignalTimesScalar(p, v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float v) { x.AddScalarTimesSignal(v, p); },
        [](DQSignal& x, const DQSignal& p, const DQSignal& q, float) { x.AddProduct(p, q); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float v) { x.SetSignalTimesScalar(p, v); },
        [](DQSignal& x, const DQSignal& p, const DQSignal&, float v) { x.SetScalarTimesSignal(v, p); },
        [](DQSignal& x, const DQSignal& p, const DQSignal& q, float) { x.SetProduct(p, q); },
    };
    for (const Op& op : ops) {
        for (float v : scalars) {
            DQSignal x = TestBlock(3);
            op(x, a, b, v);
            h.Add(x);
            DQSignal self = TestBlock(4);
            op(self, self, self, v);
            h.Add(self);
        }
    }
    return h.Value();
}

// The gain ramps, smoothers, DC blocker, block filters and the wet/dry mix over a run of blocks
// with their targets changing now and then.
uint64_t BlockHelpersHash()
{
    SampleHash h;
    DQVInterp ramp;
    SmoothedGain smooth(20.0), smoothFast(400.0);
    DCBlocker dc;
    OnePoleFilterState low, high;
    low.SetCorner(1200.0);
    high.SetCorner(300.0);
    WetDryGains mix;
    for (uint32_t block = 0; block < 60; ++block) {
        const DQSignal in = TestBlock(100 + block, false);
        if (block % 7 == 0) ramp.SetTarget(0.1 * block - 2.0);
        if (block % 9 == 0) smooth.SetTarget(block % 2 ? 0.8 : 0.0);
        if (block % 5 == 0) smoothFast.SetTarget(block % 3 ? -0.3 : 0.6);
        if (block % 11 == 0) SetWetDryGains(mix, 0.05 * block);
        DQSignal out;
        ramp.Process(in, out);
        h.Add(out);
        ramp.ProcessAdd(in, out);
        h.Add(out);
        DQSignal x = in;
        smooth.Process(x);
        h.Add(x);
        smoothFast.ProcessInto(in, out);
        h.Add(out);
        smoothFast.ProcessAdd(in, out);
        h.Add(out);
        dc.ProcessBlock(in, out);
        h.Add(out);
        OnePoleLowPassBlock(low, in, out);
        h.Add(out);
        OnePoleHighPassBlock(high, in, out);
        h.Add(out);
        ThresholdGateBlock(0.3f, out);
        h.Add(out);
        MixWetDryBlock(mix, in, out);
        h.Add(out);
        MixWetDryBlock(mix, out, out);
        h.Add(out);
        ramp.AdvanceBlock();
    }
    return h.Value();
}

// Noise, the phasor, the delay line and the feedback delays.
uint64_t GeneratorsAndDelaysHash()
{
    SampleHash h;
    NoiseGenerator noise(0x12340000u, -1.0, 2.0);
    PhasorOscillator phasor;
    phasor.SetStep(0.0627f);
    DQDelayLine line(0.05);
    DQComb comb(0.05);
    DQAllpass allpass(0.05);
    comb.SetFrequency(330.0);
    comb.SetReverbTime(1.5);
    allpass.SetFrequency(510.0);
    allpass.feedback.SetTarget(0.6);
    double delay = 0.01;
    for (uint32_t block = 0; block < 60; ++block) {
        DQSignal out;
        noise.Process(out);
        h.Add(out);
        phasor.Process(out);
        h.Add(out);
        const DQSignal in = TestBlock(300 + block, false);
        line.WriteBlock(in);
        line.ReadBlock(out, 0.0123);
        h.Add(out);
        line.ReadAtRate(out, delay, 0.75);
        h.Add(out);
        comb.Process(in, out);
        h.Add(out);
        allpass.Process(in, out);
        h.Add(out);
        if (block == 30) {
            phasor.SetStep(0.31f);
            comb.SetFrequency(95.0);
        }
    }
    return h.Value();
}

// A patch: two TestGens (sine and noise) into a chain of gains, a three-way fan-in, and a loop
// through a loud gain whose limiter must work, read by a terminal pipe.
struct Gain : DQSignalProcessor {
    Gain(DQDynSigContext* c, float g) : DQSignalProcessor(c, 1, 1), gain(g) {}
    void Process() noexcept override { OutletBuffer(0).SetSignalTimesScalar(InletSignal(0), gain); }
    float gain;
};

struct Mix2 : DQSignalProcessor {
    explicit Mix2(DQDynSigContext* c) : DQSignalProcessor(c, 2, 1) {}
    void Process() noexcept override
    {
        OutletBuffer(0).Copy(InletSignal(0)).AddSignalTimesScalar(InletSignal(1), 0.7f);
    }
};

struct Sink : DQSignalProcessor {
    Sink(DQDynSigContext* c, SampleHash* h) : DQSignalProcessor(c, 2, 0), hash(h) {}
    void Process() noexcept override
    {
        hash->Add(InletSignal(0));
        hash->Add(InletSignal(1));
    }
    SampleHash* hash;
};

uint64_t PatchHash()
{
    SampleHash h;
    const auto savedNoiseClock = NoiseGenerator::SeedClock;
    const auto savedLimiterClock = DQDynSigContext::SeedClock;
    NoiseGenerator::SeedClock = [] { return std::time_t{987654}; };
    DQDynSigContext::SeedClock = [] { return std::time_t{24680}; };
    {
        DQFlushToZeroGuard flushToZero;
        DQDynSigContext graph;
        auto* sink = new Sink(&graph, &h);
        auto* sine = new PXTestSignalGenerator();
        auto* noise = new PXTestSignalGenerator();
        sine->SetContext(&graph);
        noise->SetContext(&graph);
        sine->Amplitude.Set(0.8);
        sine->Frequency.Set(523.25);
        noise->Waveform.Set(0);
        noise->Amplitude.Set(0.3);

        DQSignalProcessor* previous = sine;
        for (int i = 0; i < 12; ++i) {
            auto* g = new Gain(&graph, i % 2 ? 1.25f : 0.75f);
            graph.Connect(previous, 0, g, 0);
            previous = g;
        }
        auto* fanIn = new Gain(&graph, 0.5f);
        graph.Connect(previous, 0, fanIn, 0);
        graph.Connect(noise, 0, fanIn, 0);
        graph.Connect(sine, 0, fanIn, 0);
        auto* mix = new Mix2(&graph);
        auto* loud = new Gain(&graph, 3.5f);
        graph.Connect(fanIn, 0, mix, 0);
        graph.Connect(loud, 0, mix, 1);
        graph.Connect(mix, 0, loud, 0);
        graph.Connect(mix, 0, sink, 0);
        graph.Connect(previous, 0, sink, 1);
        if (graph.Limiters().size() != 1) ADD_FAILURE() << "the loop through the loud gain must be limited";

        for (int block = 0; block < 400; ++block) {
            if (block == 100) sine->Amplitude.Set(0.2);
            if (block == 150) sine->Frequency.Set(2000.0);
            if (block == 200) noise->Waveform.Set(1);
            if (block == 250) sine->Amplitude.Set(0.0);
            if (block == 320) noise->Amplitude.Set(1.0);
            graph.Process();
        }
    }
    NoiseGenerator::SeedClock = savedNoiseClock;
    DQDynSigContext::SeedClock = savedLimiterClock;
    return h.Value();
}

TEST(BitExactRender, SamplesAsTheScalarLoopsComputedThem)
{
    struct Case {
        const char* name;
        uint64_t (*render)();
        uint64_t expected;
    };
    const Case cases[] = {
        {"signal operations", SignalOperationsHash, 9391659885433420443ull},
        {"block helpers and filters", BlockHelpersHash, 2395232930686403296ull},
        {"generators and delays", GeneratorsAndDelaysHash, 5313172149816963790ull},
        // The TestGens start at their Amplitude (no fade-in from 0 in their first blocks).
        {"patch with fan-in and feedback", PatchHash, 14243495977087973126ull},
    };
    for (const Case& c : cases) EXPECT_EQ(c.render(), c.expected) << c.name;
}

}  // namespace
