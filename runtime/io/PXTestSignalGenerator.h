#pragma once

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"
#include "PhasorOscillator.h"

// The TestGen contraption's processor: a sine tone or white noise at a set level, no inlets, one
// outlet. Amplitude is smoothed with a 20 Hz one-pole; the phasor and the noise run on across
// waveform changes. It starts (made, or reset) at its Amplitude, the sine at phase 0 and the noise
// from the seed it was made with.
class PXTestSignalGenerator : public DQSignalProcessor {
public:
    PXTestSignalGenerator();

    // Under the graph lock, any thread: the state it was
    // made in, with the current properties.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty Amplitude{0.0};   // output level, linear 0..1
    DQDoubleProperty Frequency{440.0}; // Hz, sine only
    DQIntProperty Waveform{1};         // 1 = sine, anything else = noise

private:
    DQStaticPropertyTable table;
    PhasorOscillator phasor;  // unit point rotating at Frequency
    NoiseGenerator noise;     // uniform -1 .. 1 - 2/32768
    SmoothedGain gain;        // 20 Hz smoothing of Amplitude
};

// The processor by its type name.
using PXTestGen = PXTestSignalGenerator;
