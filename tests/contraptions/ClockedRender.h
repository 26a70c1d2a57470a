#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "DQSignalProcessor.h"
#include "PXSampleSlot.h"
#include "SignalMeasures.h"
#include "TestProcessors.h"

// One processor of a contraption type in a graph of its own, its outlet 0 recorded by a sink, and
// the graph's song clock: blocks rendered as the offline export renders them (flush-to-zero set,
// the clock advancing after each block, a sound file asked for in a block loaded for that block).
template <class Processor>
class ClockedRender {
public:
    ClockedRender() : processor(new Processor())
    {
        processor->SetContext(&graph);
        sink = new SinkProcessor(&graph);
        sink->record = &recorded;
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

    PXWaitForSampleLoads offline;  // made and destroyed on the thread that renders
    DQDynSigContext graph;         // deletes the pipes still registered with it
    Processor* processor;

private:
    SinkProcessor* sink;
    std::vector<float> recorded;
};

// The first sample at or after `from` whose magnitude exceeds `threshold` after one that did not;
// -1 when none.
inline long OnsetAfter(const std::vector<float>& x, size_t from, float threshold = 1e-4f)
{
    for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold && std::fabs(x[i - 1]) <= threshold) return static_cast<long>(i);
    return -1;
}
