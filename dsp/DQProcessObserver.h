#pragma once

class DQDynSigPipe;

// Told of the pipes a graph processes, in evaluation order: for timing and diagnostics. Audio
// thread (or offline rendering), called from DQDynSigContext::Process under the graph lock; the
// calls must allocate nothing and take no lock.
class DQProcessObserver {
public:
    // Before the first pipe of a block.
    virtual void PipesStarting() noexcept = 0;
    // After `pipe`, the `position`-th of the evaluation order, computed its block.
    virtual void PipeProcessed(const DQDynSigPipe& pipe, int position) noexcept = 0;

protected:
    ~DQProcessObserver() = default;
};
