#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"

// A processor under test in a graph of its own. Inlets are fed by held sources whose blocks the
// test writes; a sink on all outlets keeps the processor in the evaluation order.
class ProcessorRig {
public:
    ProcessorRig() = default;
    // Takes `processor` into the graph, which deletes it.
    explicit ProcessorRig(DQSignalProcessor* processor_) { Attach(processor_); }

    // Puts `processor_` into the graph with a sink on its outlets. The graph deletes it unless its
    // owner (a contraption) does so first.
    void Attach(DQSignalProcessor* processor_)
    {
        processor = processor_;
        processor->SetContext(&graph);
        auto* sink = new Pipe(processor->OutletCount(), 0);
        sink->SetContext(&graph);
        for (int j = 0; j < processor->OutletCount(); ++j) graph.Connect(processor, j, sink, j);
    }

    // Connects a held source to `inlet` (one per inlet, made on first use) unless it is connected,
    // and returns the block the source plays, which the test fills.
    DQSignal& Feed(int inlet)
    {
        Pipe*& source = sources[inlet];
        if (!source) {
            source = new Pipe(0, 1);
            source->SetContext(&graph);
        }
        if (!processor->GetInlet(inlet).sources.empty()) return source->OutletBuffer(0);
        graph.Connect(source, 0, processor, inlet);
        return source->OutletBuffer(0);
    }
    // Fills the block fed into `inlet` with a constant.
    DQSignal& Feed(int inlet, float value) { return Feed(inlet).Fill(value); }
    void Unplug(int inlet) { graph.Disconnect(sources.at(inlet), 0, processor, inlet); }

    void Run(int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b) graph.Process();
    }
    // Runs `blocks` blocks and returns what `outlet` played, block after block.
    std::vector<float> Render(int outlet, int blocks)
    {
        std::vector<float> samples;
        for (int b = 0; b < blocks; ++b) {
            Run();
            const DQSignal& out = Out(outlet);
            samples.insert(samples.end(), out.Samples(), out.Samples() + DQBlockSize);
        }
        return samples;
    }
    const DQSignal& Out(int outlet) const { return processor->OutletBuffer(outlet); }

    DQDynSigContext graph;  // deletes the pipes

private:
    // A source that plays whatever the test wrote into its outlet, or a sink.
    struct Pipe : DQSignalProcessor {
        Pipe(int inlets, int outlets) : DQSignalProcessor(nullptr, inlets, outlets) {}
        void Process() noexcept override {}
    };

    DQSignalProcessor* processor = nullptr;
    std::map<int, Pipe*> sources;  // by inlet
};

// A block of a test signal: a slow, uneven wave in -1..1 whose samples all differ.
inline void FillTestWave(DQSignal& s, float phase = 0.0f)
{
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        s[i] = 0.8f * std::sin(0.031f * static_cast<float>(i) + phase) +
               0.15f * std::cos(0.27f * static_cast<float>(i));
}
