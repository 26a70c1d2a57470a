#pragma once

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "NoiseGenerator.h"

// A processor under test in a graph of its own: each inlet can be fed from a source whose blocks
// the test writes, and Run renders whole blocks and returns every outlet's samples.
class EffectRig {
public:
    using Signal = std::vector<float>;

    // The graph takes the processor and deletes it with the rig, unless `owned` is false (a
    // processor that belongs to a contraption): the rig then only lends it its graph and gives it
    // back to the graph it was in.
    explicit EffectRig(DQSignalProcessor* processor_, bool owned = true)
        : processor(processor_), owns(owned), previous(processor_->Context())
    {
        processor->SetContext(&graph);
        for (int i = 0; i < processor->InletCount(); ++i) sources.push_back(new Source(&graph));
        for (int j = 0; j < processor->OutletCount(); ++j) graph.Connect(processor, j, new Sink(&graph), 0);
    }

    ~EffectRig()
    {
        if (!owns) processor->SetContext(previous);
    }
    EffectRig(const EffectRig&) = delete;
    EffectRig& operator=(const EffectRig&) = delete;

    // Connects inlet `i` to its source; an inlet never fed stays on the silent signal.
    EffectRig& Feed(int inlet)
    {
        graph.Connect(sources[inlet], 0, processor, inlet);
        return *this;
    }
    EffectRig& FeedAll()
    {
        for (int i = 0; i < processor->InletCount(); ++i) Feed(i);
        return *this;
    }
    EffectRig& Unfeed(int inlet)
    {
        graph.Disconnect(sources[inlet], 0, processor, inlet);
        return *this;
    }

    // Renders at least `frames` frames, in whole blocks, with inputs[i] on inlet i (samples past an
    // input's end are 0); returns the outlets' samples.
    std::vector<Signal> Run(const std::vector<Signal>& inputs, size_t frames)
    {
        const size_t blocks = (frames + DQBlockSize - 1) / DQBlockSize;
        std::vector<Signal> out(processor->OutletCount(), Signal(blocks * DQBlockSize));
        for (size_t b = 0; b < blocks; ++b) {
            const size_t at = b * DQBlockSize;
            for (size_t i = 0; i < sources.size(); ++i) {
                DQSignal& s = sources[i]->OutletBuffer(0);
                for (uint32_t k = 0; k < DQBlockSize; ++k)
                    s[k] = i < inputs.size() && at + k < inputs[i].size() ? inputs[i][at + k] : 0.0f;
            }
            processor->Process();
            for (size_t j = 0; j < out.size(); ++j) {
                const DQSignal& o = processor->OutletBuffer(static_cast<int>(j));
                std::copy(o.Samples(), o.Samples() + DQBlockSize, out[j].begin() + static_cast<long>(at));
            }
        }
        return out;
    }
    // Runs `blocks` more blocks on what the sources hold now, storing nothing (for allocation
    // counts).
    void ProcessBlocks(int blocks) noexcept
    {
        for (int b = 0; b < blocks; ++b) processor->Process();
    }
    // Renders silence on every inlet.
    std::vector<Signal> RunSilence(size_t frames) { return Run({}, frames); }

    DQDynSigContext& Graph() noexcept { return graph; }

private:
    struct Source : DQSignalProcessor {
        explicit Source(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) {}
        void Process() noexcept override {}
    };
    struct Sink : DQSignalProcessor {
        explicit Sink(DQDynSigContext* c) : DQSignalProcessor(c, 1, 0) {}
        void Process() noexcept override {}
    };

    DQDynSigContext graph;  // deletes every pipe
    DQSignalProcessor* processor;
    bool owns;
    DQDynSigContext* previous;  // the graph a lent processor goes back to
    std::vector<Source*> sources;
};

// Fixes the calendar time the noise generators are seeded from while it lives, so that renders
// repeat exactly.
class FixedNoiseSeed {
public:
    FixedNoiseSeed() : saved(NoiseGenerator::SeedClock) { NoiseGenerator::SeedClock = [] { return std::time_t(1234); }; }
    ~FixedNoiseSeed() { NoiseGenerator::SeedClock = saved; }
    FixedNoiseSeed(const FixedNoiseSeed&) = delete;
    FixedNoiseSeed& operator=(const FixedNoiseSeed&) = delete;

private:
    std::time_t (*saved)();
};
