#pragma once

#include "DQSignalProcessor.h"

// Input channel 1..7: no inlets, outlets 0 (left) and 1 (right), no properties. The engine writes
// the device input into the outlet buffers before each block; its own processing does nothing.
class PXAuxIn : public DQSignalProcessor {
public:
    PXAuxIn() : DQSignalProcessor(nullptr, 0, 2) {}
    void Process() noexcept override {}
};
