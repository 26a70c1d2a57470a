#pragma once

#include "DQSignalProcessor.h"

// Output channel 1..7: inlets 0 (left) and 1 (right), no outlets, no properties. Each block it
// keeps its inlets' current signals (the sum of what is connected, or the shared silent signal)
// for the engine to read after the block.
class PXAuxOut : public DQSignalProcessor {
public:
    PXAuxOut() : DQSignalProcessor(nullptr, 2, 0) {}
    void Process() noexcept override
    {
        left = &InletSignal(0);
        right = &InletSignal(1);
    }
    // Silence until the first block has run.
    void Forget() noexcept { left = right = &DQSilentSignal; }

    const DQSignal* left = &DQSilentSignal;   // inlet 0 of the last block
    const DQSignal* right = &DQSilentSignal;  // inlet 1 of the last block
};
