#pragma once

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// The "Crossfader": blends stereo source A (inlets 0 and 1) and stereo source B (inlets 2 and 3)
// into one stereo outlet pair by a fade position, each source with its own trim, both under a
// master gain. Each source's gain follows its target through a 5 Hz one-pole smoother, which steps
// through the left and then the right channel of every block (twice the sample rate). Made or
// reset, it starts at its targets: the first block after takes them at once.
class PXCrossfader : public DQSignalProcessor {
public:
    static constexpr double MaxGain = 1.5;      // upper end of the master and the trims, linear
    static constexpr double SmoothingHz = 5.0;  // corner of the gain smoothers

    PXCrossfader();

    // Under the graph lock, any thread.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty MasterGain{1.0};  // linear 0..1.5
    DQDoubleProperty TrimA{1.0};       // linear 0..1.5
    DQDoubleProperty TrimB{1.0};       // linear 0..1.5
    DQDoubleProperty Fade{0.0};        // 0 all A, 0.5 both at full gain, 1 all B

private:
    DQStaticPropertyTable table;
    SmoothedGain smootherA{SmoothingHz};  // gain of source A, linear
    SmoothedGain smootherB{SmoothingHz};  // gain of source B, linear
};
