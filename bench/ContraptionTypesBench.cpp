// Cost of every contraption type of the program's type list (PXRegisterContraptionTypes), one
// benchmark per type, so that a type appears here as soon as it is registered. Each contraption
// runs at its default settings with a typical input: every inlet reads a 440 Hz sine at half scale.
// Only the type's own block work is timed (its fan-in sums and Process), and reported as
// ns_per_sample (CPU time) and as core_percent, the share of one core it takes at 44.1 kHz.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXIOContraptionPool.h"

namespace {

// One block of a 440 Hz sine at half scale, the same in every block.
struct TypicalInput : DQSignalProcessor {
    explicit TypicalInput(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1)
    {
        for (uint32_t i = 0; i < DQBlockSize; ++i)
            OutletBuffer(0)[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / DQSampleRate));
    }
    void Process() noexcept override {}
};

struct Sink : DQSignalProcessor {
    explicit Sink(DQDynSigContext* c, int inlets) : DQSignalProcessor(c, inlets, 0) {}
    void Process() noexcept override {}
};

void TypeCost(benchmark::State& state, int makerIndex)
{
    DQFlushToZeroGuard flushToZero;
    PXContraption* contraption = PXContraptionFactory::Instance().CreateByIndex(makerIndex, nullptr);
    if (!contraption) {
        state.SkipWithError("the maker made no contraption");
        return;
    }
    DQSignalProcessor* processor = contraption->GetSignalProcessor();
    {
        DQDynSigContext graph;
        processor->SetContext(&graph);
        auto* input = new TypicalInput(&graph);
        for (int i = 0; i < processor->InletCount(); ++i) graph.Connect(input, 0, processor, i);
        auto* sink = new Sink(&graph, processor->OutletCount());
        for (int j = 0; j < processor->OutletCount(); ++j) graph.Connect(processor, j, sink, j);
        for (int b = 0; b < 64; ++b) graph.Process();  // settled: smoothers and envelopes at rest

        for (auto _ : state) {
            processor->SumFanInInlets();
            processor->Process();
            benchmark::ClobberMemory();
        }
        processor->SetContext(nullptr);
    }
    delete contraption;

    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * DQBlockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Adds core_percent, the CPU seconds a type takes per second of audio at 44.1 kHz in percent, to
// each result, from its ns_per_sample (seconds per sample once the run is finished).
class CoreShareReporter : public benchmark::ConsoleReporter {
public:
    CoreShareReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> withShare = runs;
        for (Run& run : withShare) {
            const auto perSample = run.counters.find("ns_per_sample");
            if (perSample != run.counters.end())
                run.counters["core_percent"] = benchmark::Counter(perSample->second.value * DQSampleRate * 100.0);
        }
        ConsoleReporter::ReportRuns(withShare);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXContraptionFactory& factory = PXContraptionFactory::Instance();
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const std::string name = std::string("Type/") + factory.GetMaker(i)->GetTypeName();
        benchmark::RegisterBenchmark(name.c_str(), TypeCost, i);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CoreShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PXIOContraptionPool::DeleteInstance();
    PXContraptionFactory::DeleteInstance();
    return 0;
}
