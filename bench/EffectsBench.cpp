// Cost per sample of each effect and filter type, processing one block of a broadband signal on
// every inlet (all inlets connected), in ns per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"

namespace {

// Feeds one fixed block of noise to an inlet. The block is filled once from a linear congruential
// generator seeded with 1, so every Source and every run has the same samples, and Process leaves
// them untouched.
struct Source : DQSignalProcessor {
    explicit Source(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1)
    {
        uint32_t r = 1;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            r = r * 1664525u + 1013904223u;
            // The top 24 bits of r divided by 2^24 lie in [0, 1); minus 0.5 this gives [-0.5,
            // 0.5).
            OutletBuffer(0)[i] = static_cast<float>(r >> 8) / 16777216.0f - 0.5f;
        }
    }
    void Process() noexcept override {}
};

void Effect(benchmark::State& state, const char* type)
{
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    std::unique_ptr<PXContraption> c(PXContraptionFactory::Instance().Create(type, nullptr));
    DQSignalProcessor* p = c->GetSignalProcessor();
    {
        DQDynSigContext graph;
        p->SetContext(&graph);
        // Each inlet gets its own Source, all with identical samples.
        for (int i = 0; i < p->InletCount(); ++i) graph.Connect(new Source(&graph), 0, p, i);
        // Sixteen blocks are run before the timing starts, so the timed loop begins from an effect
        // state past its first blocks.
        for (int b = 0; b < 16; ++b) p->Process();
        for (auto _ : state) {
            p->Process();
            benchmark::DoNotOptimize(p->OutletBuffer(0)[0]);
        }
        // The processor is detached before the graph leaves scope, because the contraption owned
        // by c outlives it.
        p->SetContext(nullptr);
    }
    // The iteration count times DQBlockSize, taken as an inverted rate over the elapsed time,
    // reports the time per frame.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * DQBlockSize,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(Effect, VizodEruzir, "VizodEruzir");
BENCHMARK_CAPTURE(Effect, Flanger, "Flanger");
BENCHMARK_CAPTURE(Effect, Phaser, "Phaser");
// The type name "5Zerad" cannot begin an identifier, so the benchmark is named FiveZerad.
BENCHMARK_CAPTURE(Effect, FiveZerad, "5Zerad");
BENCHMARK_CAPTURE(Effect, RingAM, "RingAM");
BENCHMARK_CAPTURE(Effect, SDelay, "SDelay");
BENCHMARK_CAPTURE(Effect, DediDiravo, "DediDiravo");
BENCHMARK_CAPTURE(Effect, MParaEQ, "MParaEQ");
BENCHMARK_CAPTURE(Effect, SParaEQ, "SParaEQ");
