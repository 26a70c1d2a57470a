// Renders a chain of identical stages offline, as fast as it can, for the comparison with Pure Data
// (bench/compare-with-puredata.sh): a 440 Hz sine through N stages into a terminal pipe, for the
// given seconds of audio at DQSampleRate. The whole process is timed from outside, and a run with
// N = 0 gives the start-up and source cost to subtract.
// Usage: graph_render <mode> <stages> <seconds>
//
// Modes: gain, onepole (one pipe per stage, as a patch builds them), and three experiments with
// the same one-pole chain that the graph cannot run today, for bench/README.md: onepole-sliced
// (the whole chain in one pipe, run through in slices of 64 samples), onepole-fused2 and
// onepole-fused4 (2 or 4 stages in one loop over the block). Every mode computes the samples
// the onepole chain computes; GRAPH_RENDER_PRINT=1 prints a hash of all of them to show it.
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DQBlockFilters.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"
#include "BenchSupport.h"

namespace {

using benchsupport::Sine;

// Pure Data's [*~ 1].
struct Gain : DQSignalProcessor {
    explicit Gain(DQDynSigContext* c) : DQSignalProcessor(c, 1, 1) { SetOutletsRewrittenEveryBlock(); }
    void Process() noexcept override { OutletBuffer(0).SetSignalTimesScalar(InletSignal(0), 1.0f); }
};

// Pure Data's [lop~ 1000].
struct OnePole : DQSignalProcessor {
    explicit OnePole(DQDynSigContext* c) : DQSignalProcessor(c, 1, 1)
    {
        filter.SetCorner(1000.0);
        SetOutletsRewrittenEveryBlock();
    }
    void Process() noexcept override { OnePoleLowPassBlock(filter, InletSignal(0), OutletBuffer(0)); }
    OnePoleFilterState filter;
};

// The whole chain of one-poles in one pipe: the block goes through every filter a slice at a time
// (each filter's state carried from slice to slice), or through `fused` filters per loop. The
// check that forgets a state that is no longer finite runs at the end of the block, as the
// per-stage block does.
struct OnePoleChain : DQSignalProcessor {
    OnePoleChain(DQDynSigContext* c, int stages, uint32_t slice_, int fused_)
        : DQSignalProcessor(c, 1, 1), filters(static_cast<size_t>(stages)), slice(slice_), fused(fused_)
    {
        for (OnePoleFilterState& f : filters) f.SetCorner(1000.0);
        SetOutletsRewrittenEveryBlock();
    }
    void Process() noexcept override
    {
        float* y = OutletBuffer(0).Samples();
        const float* x = InletSignal(0).Samples();
        for (uint32_t i = 0; i < DQBlockSize; ++i) y[i] = x[i];
        size_t k = 0;
        if (fused == 4)
            for (; k + 4 <= filters.size(); k += 4) Run4(filters[k], filters[k + 1], filters[k + 2], filters[k + 3], y);
        if (fused == 2)
            for (; k + 2 <= filters.size(); k += 2) Run2(filters[k], filters[k + 1], y);
        for (uint32_t from = 0; from < DQBlockSize; from += slice)
            for (size_t j = k; j < filters.size(); ++j) Run1(filters[j], y + from, slice);
        for (OnePoleFilterState& f : filters)
            if (!std::isfinite(f.state)) f.state = 0.0f;
    }
    static void Run1(OnePoleFilterState& f, float* y, uint32_t n) noexcept
    {
        float s = f.state;
        for (uint32_t i = 0; i < n; ++i) y[i] = s = f.a * y[i] + f.b * s;
        f.state = s;
    }
    static void Run2(OnePoleFilterState& f, OnePoleFilterState& g, float* y) noexcept
    {
        float s = f.state, t = g.state;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            s = f.a * y[i] + f.b * s;
            y[i] = t = g.a * s + g.b * t;
        }
        f.state = s;
        g.state = t;
    }
    static void Run4(OnePoleFilterState& f, OnePoleFilterState& g, OnePoleFilterState& h, OnePoleFilterState& e,
                     float* y) noexcept
    {
        float s = f.state, t = g.state, u = h.state, v = e.state;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            s = f.a * y[i] + f.b * s;
            t = g.a * s + g.b * t;
            u = h.a * t + h.b * u;
            y[i] = v = e.a * u + e.b * v;
        }
        f.state = s;
        g.state = t;
        h.state = u;
        e.state = v;
    }
    std::vector<OnePoleFilterState> filters;
    uint32_t slice;
    int fused;
};

struct Out : DQSignalProcessor {
    explicit Out(DQDynSigContext* c) : DQSignalProcessor(c, 1, 0) {}
    void Process() noexcept override
    {
        if (!hashAll) {
            sum += InletSignal(0)[0];
            return;
        }
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            uint32_t bits;
            std::memcpy(&bits, InletSignal(0).Samples() + i, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    }
    double sum = 0.0;
    bool hashAll = false;
    uint64_t hash = 14695981039346656037ull;
};

}  // namespace

int main(int argc, char** argv)
{
    const char* modes[] = {"gain", "onepole", "onepole-sliced", "onepole-fused2", "onepole-fused4"};
    int mode = -1;
    for (int m = 0; m < 5 && argc == 4; ++m)
        if (std::strcmp(argv[1], modes[m]) == 0) mode = m;
    if (mode < 0) {
        std::fprintf(stderr, "usage: %s <gain|onepole|onepole-sliced|onepole-fused2|onepole-fused4> <stages> <seconds>\n", argv[0]);
        return 2;
    }
    const int stages = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);

    DQFlushToZeroGuard flushToZero;
    DQDynSigContext graph;
    auto* out = new Out(&graph);
    out->hashAll = std::getenv("GRAPH_RENDER_PRINT") != nullptr;
    DQSignalProcessor* previous = new Sine(&graph);
    if (mode >= 2 && stages > 0) {
        auto* chain = new OnePoleChain(&graph, stages, mode == 2 ? 64 : DQBlockSize, mode == 3 ? 2 : mode == 4 ? 4 : 1);
        graph.Connect(previous, 0, chain, 0);
        previous = chain;
    }
    for (int i = 0; i < stages && mode < 2; ++i) {
        DQSignalProcessor* stage = mode == 0 ? static_cast<DQSignalProcessor*>(new Gain(&graph)) : new OnePole(&graph);
        graph.Connect(previous, 0, stage, 0);
        previous = stage;
    }
    graph.Connect(previous, 0, out, 0);
    const long blocks = static_cast<long>(seconds * DQSampleRate / DQBlockSize);
    for (long b = 0; b < blocks; ++b) graph.Process();
    // Keeps the result alive; nothing is printed unless asked.
    if (out->hashAll) std::printf("%016llx\n", static_cast<unsigned long long>(out->hash));
    return 0;
}
