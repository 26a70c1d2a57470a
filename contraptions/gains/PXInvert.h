#pragma once

#include "DQSignalProcessor.h"

// The "Invert" contraption: its one outlet is its one inlet negated. No properties.
class PXInvert : public DQSignalProcessor {
public:
    // Every block writes the outlet whole, so a chain may share outlet blocks.
    PXInvert() : DQSignalProcessor(nullptr, 1, 1) { SetOutletsRewrittenEveryBlock(); }

    // Audio thread, under the graph lock.
    void Process() noexcept override;
};
