// Renders a chain of identical stages offline, as fast as it can, for the comparison with Pure Data
// (bench/compare-with-puredata.sh): a 440 Hz sine through N stages into a terminal pipe, for the
// given seconds of audio at DQSampleRate. The whole process is timed from outside, and a run with
// N = 0 gives the start-up and source cost to subtract.
// Usage: graph_render <gain|onepole> <stages> <seconds>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DQBlockFilters.h"
#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"
#include "PhasorOscillator.h"

namespace {

struct Sine : DQSignalProcessor {
    explicit Sine(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1)
    {
        phasor.SetStep(2.0f * 3.14159265f * 440.0f / 44100.0f);
        SetOutletsRewrittenEveryBlock();
    }
    void Process() noexcept override { phasor.Process(OutletBuffer(0)); }
    PhasorOscillator phasor;
};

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

struct Out : DQSignalProcessor {
    explicit Out(DQDynSigContext* c) : DQSignalProcessor(c, 1, 0) {}
    void Process() noexcept override { sum += InletSignal(0)[0]; }
    double sum = 0.0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "gain") != 0 && std::strcmp(argv[1], "onepole") != 0)) {
        std::fprintf(stderr, "usage: %s <gain|onepole> <stages> <seconds>\n", argv[0]);
        return 2;
    }
    const bool gain = std::strcmp(argv[1], "gain") == 0;
    const int stages = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);

    DQFlushToZeroGuard flushToZero;
    DQDynSigContext graph;
    auto* out = new Out(&graph);
    DQSignalProcessor* previous = new Sine(&graph);
    for (int i = 0; i < stages; ++i) {
        DQSignalProcessor* stage = gain ? static_cast<DQSignalProcessor*>(new Gain(&graph)) : new OnePole(&graph);
        graph.Connect(previous, 0, stage, 0);
        previous = stage;
    }
    graph.Connect(previous, 0, out, 0);
    const long blocks = static_cast<long>(seconds * DQSampleRate / DQBlockSize);
    for (long b = 0; b < blocks; ++b) graph.Process();
    // Keeps the result alive; nothing is printed unless asked.
    if (std::getenv("GRAPH_RENDER_PRINT")) std::printf("%g\n", out->sum);
    return 0;
}
