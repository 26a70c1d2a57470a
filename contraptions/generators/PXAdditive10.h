#pragma once

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PhasorOscillator.h"

// The 10Duzuzadiz contraption's processor: an additive oscillator, the sum of ten sine partials at
// 1 to 10 times one fundamental, each with its own amplitude, times an overall gain; no inlet, one
// outlet. The fundamental glides to a new Frequency through a 5 Hz smoother run once per block;
// each partial is a point rotated once per sample, so a frequency change never resets a phase. It
// starts (made, or reset) with every partial at phase 0 and the fundamental at Frequency.
class PXAdditive10 : public DQSignalProcessor {
public:
    static constexpr int kPartialCount = 10;
    static constexpr double kMinFrequency = 20.0, kMaxFrequency = 2000.0;  // Hz
    static constexpr double kInitialFrequency = 100.0;                    // Hz

    PXAdditive10();

    // Under the graph lock, any thread: the state it was
    // made in, with the current properties.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty Frequency{kInitialFrequency};  // fundamental, Hz
    DQDoubleProperty Gain{0.0};                     // overall level, linear 0..1
    DQDoubleProperty Amp[kPartialCount];            // amplitude of partial k (at (k + 1) x Frequency), 0..1

    // The smoothed fundamental the partials run at now, Hz.
    float GetSmoothedFrequency() const noexcept { return frequency.gain; }

private:
    // Partials are kept side by side, padded to a whole number of vector lanes, so that one loop
    // rotates them all at once; padding partials have amplitude 0.
    static constexpr int kLanes = 12;

    DQStaticPropertyTable table;
    // The partial records {sin w, cos w, x, y}: the rotation per sample and the rotating point,
    // which starts at (1, 0).
    PhasorOscillator partials[kLanes];
    SmoothedGain frequency;  // the fundamental, smoothed once per block at 5 Hz (its gain field is in Hz)
};

// The processor by its type name.
using PX10Duzuzadiz = PXAdditive10;
