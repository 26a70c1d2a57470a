// Cost of one block of the signal graph for a chain and for a wide fan-in of N trivial gain pipes,
// reported per sample per pipe (ns_per_sample_per_pipe: the time of a block / (N x DQBlockSize)).
#include <benchmark/benchmark.h>

#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"

namespace {

struct Gain : DQSignalProcessor {
    explicit Gain(DQDynSigContext* c) : DQSignalProcessor(c, 1, 1) { SetOutletsRewrittenEveryBlock(); }
    void Process() noexcept override { OutletBuffer(0).SetSignalTimesScalar(InletSignal(0), 0.5f); }
};

struct Source : DQSignalProcessor {
    explicit Source(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) { SetOutletsRewrittenEveryBlock(); }
    void Process() noexcept override { OutletBuffer(0).Fill(0.25f); }
};

struct Out : DQSignalProcessor {
    explicit Out(DQDynSigContext* c) : DQSignalProcessor(c, 1, 0) {}
    void Process() noexcept override { benchmark::DoNotOptimize(InletSignal(0)[0]); }
};

void Report(benchmark::State& state, int pipes)
{
    state.counters["ns_per_sample_per_pipe"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pipes * DQBlockSize,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Source -> N gains -> Out.
void Chain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DQFlushToZeroGuard flushToZero;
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
    Report(state, n);
}

// Source -> N gains, all into one inlet of Out (the inlet sums N signals).
void FanIn(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DQFlushToZeroGuard flushToZero;
    DQDynSigContext ctx;
    auto* out = new Out(&ctx);
    auto* source = new Source(&ctx);
    for (int i = 0; i < n; ++i) {
        auto* g = new Gain(&ctx);
        ctx.Connect(source, 0, g, 0);
        ctx.Connect(g, 0, out, 0);
    }
    for (auto _ : state) ctx.Process();
    Report(state, n);
}

}  // namespace

BENCHMARK(Chain)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(FanIn)->Arg(10)->Arg(100)->Arg(1000);
