#pragma once

#include <cstdint>

#include "DQSignalProcessor.h"

// A stereo buss: the plain sum of its connected input pairs (inlet 2k left, 2k + 1 right) in a left
// and a right outlet, without gain or properties. A pair connected on one side only plays that
// side on both outlets. The processor of "S2Buss" ... "S12Buss", each made with its own inlet
// count (twice its pairs).
class PXStereoBuss : public DQSignalProcessor {
public:
    explicit PXStereoBuss(int32_t inletCount);

    // Audio thread, under the graph lock.
    void Process() noexcept override;

    const int32_t inlets;  // 2N, set by the maker
};
