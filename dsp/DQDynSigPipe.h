#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DQSignal.h"

class DQDynSigContext;

// A node of the signal graph with a fixed number of numbered inlets and outlets.
// Connections are kept at both ends; the context edits them (see DQDynSigContext).
class DQDynSigPipe {
public:
    struct Inlet {
        struct OutletRef {
            DQDynSigPipe* pipe;  // source pipe
            int outlet;          // its outlet index
        };
        std::vector<OutletRef> sources;  // in connection order
        DQSignal* signal = &DQSilentSignal;  // silence, the single source's buffer, or sum
        std::unique_ptr<DQSignal> sum;       // owned sum buffer while there are two or more sources
    };
    struct Outlet {
        struct InletRef {
            DQDynSigPipe* pipe;  // target pipe
            int inlet;           // its inlet index
        };
        std::vector<InletRef> targets;  // in connection order
        DQSignal buffer{0.0f};          // the pipe writes this outlet's block here
    };

    // Registers with `context` when it is not null.
    DQDynSigPipe(DQDynSigContext* context, int inletCount, int outletCount);
    DQDynSigPipe(const DQDynSigPipe&) = delete;
    DQDynSigPipe& operator=(const DQDynSigPipe&) = delete;
    // Unregisters from its context (UI thread, caller holds the graph lock).
    virtual ~DQDynSigPipe();

    // Back to the state as made, with the current properties (delay lines, envelopes, phases,
    // smoothed values, random draws): every export and play from the start begins alike. Under the
    // graph lock, any thread (the audio thread waits meanwhile); allocates nothing.
    virtual void Reset() noexcept {}
    // Computes one block from the inlet signals into the outlet buffers. Audio thread.
    virtual void Process() noexcept = 0;

    // Moves the pipe to another context (or none). UI thread, caller holds the graph lock.
    void SetContext(DQDynSigContext* newContext);
    DQDynSigContext* Context() const noexcept { return context; }

    // Refills every inlet with two or more sources from its sources' buffers. A pipe without
    // such an inlet pays one test of an empty list. Audio thread.
    void SumFanInInlets() noexcept
    {
        if (!fanInInlets.empty()) SumInlets();
    }

    int InletCount() const noexcept { return static_cast<int>(inlets.size()); }
    int OutletCount() const noexcept { return static_cast<int>(outlets.size()); }
    const DQSignal& InletSignal(int i) const noexcept { return *inlets[i].signal; }
    // The signal object stays put for the pipe's life; its samples may move when the graph's
    // evaluation order is rebuilt (see DQSignal::Relocate), so take Samples() afresh each block.
    DQSignal& OutletBuffer(int j) noexcept { return outlets[j].buffer; }
    const DQSignal& OutletBuffer(int j) const noexcept { return outlets[j].buffer; }
    const Inlet& GetInlet(int i) const noexcept { return inlets[i]; }
    const Outlet& GetOutlet(int j) const noexcept { return outlets[j]; }

protected:
    // For a pipe whose Process writes every sample of every outlet in every block, and whose
    // outlets are read only by the pipes they feed, while the graph processes: the graph may then
    // lend one block in turn to outlets whose readers have all run, so that a long chain works in
    // a few blocks that stay in the first-level cache. Between blocks such an outlet may hold
    // another pipe's samples. Outlets that close a feedback loop or feed nothing keep their own
    // block. Call it in the constructor.
    void SetOutletsRewrittenEveryBlock() noexcept { outletsRewritten = true; }

private:
    friend class DQDynSigContext;

    void SumInlets() noexcept;

    // The fields the block loop reads come first, next to the virtual table pointer.
    std::vector<Inlet*> fanInInlets;  // inlets with >= 2 sources, in order of their second source
    std::vector<Inlet> inlets;        // fixed count, never reallocated (inlets are referred to by address)
    std::vector<Outlet> outlets;      // fixed count, never reallocated
    DQDynSigContext* context;         // the graph the pipe is registered with, or null
    uint32_t orderMark = 0;           // generation in which it was last ordered
    uint32_t orderIndex = 0;          // its place in the evaluation order, while it is ordered
    bool onPath = false;              // true while the ordering walk is inside it
    bool outletsRewritten = false;    // see SetOutletsRewrittenEveryBlock
};
