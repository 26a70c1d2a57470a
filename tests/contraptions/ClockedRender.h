#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"

// One processor of a contraption type in a graph of its own, its outlet 0 recorded by a sink, and
// the graph's song clock: blocks rendered as the engine renders them (flush-to-zero set, the clock
// advancing after each block).
template <class Processor>
class ClockedRender {
public:
    ClockedRender() : processor(new Processor())
    {
        processor->SetContext(&graph);
        sink = new Sink(&graph);
        sink->samples = &recorded;
        graph.Connect(processor, 0, sink, 0);
    }
    ClockedRender(const ClockedRender&) = delete;
    ClockedRender& operator=(const ClockedRender&) = delete;

    // The clock at `bpm` beats per minute (24 ticks per beat), from tick 0, running.
    void Start(double bpm = 120.0, double position = 0.0)
    {
        graph.samplesPerTick = DQSampleRate / (bpm / 60.0 * 24.0);
        graph.clockPosition = position;
        graph.running = true;
    }
    void Stop() { graph.running = false; }

    // The next `samples` samples (whole blocks, at least `samples`).
    std::vector<float> Render(size_t samples)
    {
        recorded.clear();
        DQFlushToZeroGuard flushToZero;
        while (recorded.size() < samples) graph.Process();
        return recorded;
    }

    DQDynSigContext graph;  // deletes the pipes still registered with it
    Processor* processor;

private:
    struct Sink : DQSignalProcessor {
        explicit Sink(DQDynSigContext* c) : DQSignalProcessor(c, 1, 0) {}
        void Process() noexcept override
        {
            const DQSignal& in = InletSignal(0);
            samples->insert(samples->end(), in.Samples(), in.Samples() + DQBlockSize);
        }
        std::vector<float>* samples = nullptr;
    };

    Sink* sink;
    std::vector<float> recorded;
};

// Measures of rendered sound at 44100 Hz.
template <class Samples>
double Peak(const Samples& x)
{
    double peak = 0.0;
    for (auto v : x) {
        if (std::isnan(v)) return static_cast<double>(v);
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    return peak;
}

template <class Samples>
bool AllFinite(const Samples& x)
{
    return std::all_of(x.begin(), x.end(), [](auto v) { return std::isfinite(v); });
}

// Level of one frequency (Goertzel): a sine of amplitude A at that frequency gives about A.
template <class Samples>
double ToneLevel(const Samples& x, double frequency)
{
    const double w = 2.0 * std::numbers::pi * frequency / 44100.0;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (auto v : x) {
        const double s0 = static_cast<double>(v) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(x.size());
}

// Frequency from the rising zero crossings, interpolated between samples; 0 with fewer than two.
template <class Samples>
double Frequency(const Samples& x)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double a = x[i - 1], b = x[i];
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * 44100.0 / (last - first);
}

// The first sample at or after `from` whose magnitude exceeds `threshold` after one that did not;
// -1 when none.
inline long OnsetAfter(const std::vector<float>& x, size_t from, float threshold = 1e-4f)
{
    for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold && std::fabs(x[i - 1]) <= threshold) return static_cast<long>(i);
    return -1;
}
