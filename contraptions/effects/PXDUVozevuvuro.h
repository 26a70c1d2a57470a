#pragma once

#include "PXDLGrain.h"
#include "PXGranularDelay.h"

// The DUVozevuvuro contraption's processor: the granular delay with plain delay-line grains.
class PXDUVozevuvuro : public PXGranularDelay<PXDLGrain> {
public:
    PXDUVozevuvuro() = default;

    // UI thread.
    DQPropertyTable* GetPropertyTable() override;
};
