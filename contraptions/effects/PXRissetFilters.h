#pragma once

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQRangeProperty.h"
#include "DQSignal.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"
#include "PXRissetChain.h"
#include "PXRissetFilter.h"

// The RissetFilters contraption's processor: up to fifty band-pass filters a constant ratio apart
// that glide together for ever (the Risset chain), each weighted by the chain's bell gain, summed.
// One inlet, one outlet. Every property is read every block.
class PXRissetFilters : public DQSignalProcessor {
public:
    PXRissetFilters();

    // Under the graph lock, any thread. As a new processor: the chain back at 100, 200, ..
    // 5000 Hz with every filter silent and its gain never set, the DC blocker silent, the noise at
    // its first value.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty Rate{0.1};               // octaves per second, glide of the chain
    DQDoubleProperty Spacing{1.5};            // frequency ratio between neighbouring filters
    DQRangeProperty Range{80.0f, 4000.0f};    // Hz; the processor raises the high end to low x Spacing
    DQIntProperty MaxFilters{10};             // filters in use at most
    DQDoubleProperty FilterQ{0.2};            // 0 .. 1; Q = FilterQ x 49 + 1 (base), x 100 + 1 (others)

    static constexpr int kRangeIndex = 2;  // Range's place in the table

    const PXRissetChain<PXRissetFilter>& Filters() const noexcept { return filters; }

private:
    DQStaticPropertyTable table;
    DQSignal work;                          // noise floor plus input, DC-blocked
    PXRissetChain<PXRissetFilter> filters;  // frequencies 100, 200, .. 5000 Hz at first
    NoiseGenerator noise;                   // the anti-denormal noise floor
    DCBlocker blocker;                      // on the input
};
