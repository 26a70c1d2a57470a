// Cost of one block of the signal graph per pipe, for a chain and for a wide fan-in of N trivial
// processors.
#include <benchmark/benchmark.h>

#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"

namespace {

struct Gain : DQSignalProcessor {
    explicit Gain(DQDynSigContext* c) : DQSignalProcessor(c, 1, 1) {}
    void Process() noexcept override { OutletBuffer(0).SetSignalTimesScalar(InletSignal(0), 0.5f); }
};

struct Source : DQSignalProcessor {
    explicit Source(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) {}
    void Process() noexcept override { OutletBuffer(0).Fill(0.25f); }
};

struct Out : DQSignalProcessor {
    explicit Out(DQDynSigContext* c) : DQSignalProcessor(c, 1, 0) {}
    void Process() noexcept override { benchmark::DoNotOptimize(InletSignal(0)[0]); }
};

void Chain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DQDynSigContext ctx;
    auto* out = new Out(&ctx);
    DQSignalProcessor* prev = new Source(&ctx);
    for (int i = 0; i < n; ++i) {
        auto* g = new Gain(&ctx);
        ctx.Connect(prev, 0, g, 0);
        prev = g;
    }
    ctx.Connect(prev, 0, out, 0);
    for (auto _ : state) ctx.Process();
    state.counters["ns_per_pipe_block"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (n + 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FanIn(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DQDynSigContext ctx;
    auto* out = new Out(&ctx);
    for (int i = 0; i < n; ++i) ctx.Connect(new Source(&ctx), 0, out, 0);
    for (auto _ : state) ctx.Process();
    state.counters["ns_per_pipe_block"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (n + 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(Chain)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(FanIn)->Arg(10)->Arg(100)->Arg(1000);
