#pragma once

#include <cstdint>

#include "DQSignalProcessor.h"

// A mono buss: the plain sum of its connected inlets in one outlet, without gain or properties.
// The processor of "M2Buss" ... "M12Buss", each made with its own inlet count.
class PXMonoBuss : public DQSignalProcessor {
public:
    explicit PXMonoBuss(int32_t inletCount);

    // Audio thread, under the graph lock.
    void Process() noexcept override;

    const int32_t inlets;  // N, set by the maker
};
