// Cost of the clock-stepped instruments while they play (the type benchmark runs every type at its
// default settings with the clock stopped, where a drum machine only clears its outlet): the Drums
// with five voices hit on every step, the Bassline playing sixteenths with its envelopes sweeping,
// the 10Duzuzadiz with all ten partials sounding; the VaziraDezavu granulating a file at its default
// settings (ten grains a second, about 0.35 sounding on average) and at its heaviest (all twenty
// grains sounding at once). Reported as ns_per_sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "PXAdditive10.h"
#include "PXBassline.h"
#include "PXDrums.h"
#include "PXSampleSlot.h"
#include "PXVaziraDezavu.h"

namespace {

// A mono 16-bit WAVE file of one second of decaying noise, written once.
std::string DrumSample()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "px-instruments-bench.wav").string();
        std::vector<int16_t> samples(44100);
        uint32_t seed = 1;
        for (uint32_t n = 0; n < samples.size(); ++n) {
            seed = seed * 1103515245u + 12345u;
            const double v = ((seed >> 16) & 0x7fff) / 16384.0 - 1.0;
            samples[n] = static_cast<int16_t>(20000.0 * v * std::exp(-n / 8000.0));
        }
        benchsupport::WriteMono16Wave(p, samples);
        return p;
    }();
    return path;
}

template <class Processor, class Setup>
void Playing(benchmark::State& state, Setup setup)
{
    DQFlushToZeroGuard flushToZero;
    const PXWaitForSampleLoads offline;  // the files play from the first blocks on
    DQDynSigContext graph;
    auto* processor = new Processor();
    processor->SetContext(&graph);
    setup(*processor);
    graph.samplesPerTick = DQSampleRate / 48.0;  // 120 beats per minute
    graph.running = true;
    for (int b = 0; b < 8; ++b) processor->Process();  // files loaded, first hits made
    for (auto _ : state) {
        processor->Process();
        graph.clockPosition = graph.clockPosition + DQBlockSize / graph.samplesPerTick;
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * DQBlockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DrumsFiveVoices(benchmark::State& state)
{
    Playing<PXDrums>(state, [](PXDrums& d) {
        d.Volume.Set(1.0);
        const std::string file = DrumSample();
        for (int n = 0; n < PXDrums::kVoiceCount; ++n) {
            d.File[n].Set(file.c_str());
            d.VoiceVolume[n].Set(0.5);
            d.Gates[n].Set(-1);
        }
    });
}

void BasslineSixteenths(benchmark::State& state)
{
    Playing<PXBassline>(state, [](PXBassline& b) {
        b.Volume.Set(1.0);
        b.Overdrive.Set(0.5);
        b.Accents.Set(0x5555);
    });
}

void Additive10AllPartials(benchmark::State& state)
{
    Playing<PXAdditive10>(state, [](PXAdditive10& a) {
        a.Gain.Set(1.0);
        for (int k = 0; k < PXAdditive10::kPartialCount; ++k) a.Amp[k].Set(1.0 / (k + 1));
    });
}

void VaziraDezavuDefaults(benchmark::State& state)
{
    Playing<PXVaziraDezavu>(state, [](PXVaziraDezavu& g) { g.File.Set(DrumSample().c_str()); });
}

void VaziraDezavuTwentyGrains(benchmark::State& state)
{
    Playing<PXVaziraDezavu>(state, [](PXVaziraDezavu& g) {
        g.File.Set(DrumSample().c_str());
        g.Density.Set(2000.0);
        g.GrainDuration.Set({500.0f, 500.0f});
        g.PitchScaler.Set({0.5f, 2.0f});
        g.Inskip.Set({0.0f, 400.0f});
    });
}

}  // namespace

BENCHMARK(DrumsFiveVoices);
BENCHMARK(BasslineSixteenths);
BENCHMARK(Additive10AllPartials);
BENCHMARK(VaziraDezavuDefaults);
BENCHMARK(VaziraDezavuTwentyGrains);
