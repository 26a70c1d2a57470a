#pragma once

#include "PXGranularDelay.h"
#include "PXZezezorevGrain.h"

// The Zezezorev contraption's processor: the granular delay whose every grain passes its source
// through a band-pass filter of its own, tuned to a centre frequency and a Q drawn per grain.
class PXZezezorev : public PXGranularDelay<PXZezezorevGrain> {
public:
    PXZezezorev();

    // Under the graph lock, any thread: the granular delay's reset, with the filter draws back at their seed.
    void Reset() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQRangeProperty FilterFrequency{100.0f, 2000.0f};  // Hz, a grain's centre frequency
    DQRangeProperty FilterQ{0.02f, 0.1f};              // 0..1, a grain's Q from 1 to 50

protected:
    void TakeGrainKindChanges() noexcept override;
    // Draws FilterQ, then FilterFrequency, and tunes the grain's filter: Q = draw x 49 + 1.
    void DrawGrainKind(PXZezezorevGrain& grain) noexcept override;

private:
    NoiseGenerator filterFrequencyDraws;  // Hz
    NoiseGenerator filterQDraws;
};

inline constexpr PXGrainRangeLimits kGrainFilterFrequencyLimits{20.0, 18000.0, {100.0f, 2000.0f}};  // Hz
inline constexpr PXGrainRangeLimits kGrainFilterQLimits{0.0, 1.0, {0.02f, 0.1f}};
