#pragma once

#include "DQSignalProcessor.h"

// The "Invert" contraption: its one outlet is its one inlet negated. No properties.
class PXInvert : public DQSignalProcessor {
public:
    PXInvert() : DQSignalProcessor(nullptr, 1, 1) {}

    // Audio thread, under the graph lock.
    void Process() noexcept override;
};
