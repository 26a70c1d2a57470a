#pragma once

#include "DQBlockHelpers.h"
#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQFunctionTable.h"
#include "DQOscillator.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"

// The RingAM contraption's processor: with inlet 1 connected, the product of the two (DC-blocked)
// inputs; with inlet 1 open, inlet 0 times an internal sine at Frequency, from -1 to 1 (ring
// modulation) or shifted to 0 .. 1 (AM). The mode follows the connection at the next block; the
// oscillator only advances while it is used.
class PXRingAM : public DQSignalProcessor {
public:
    PXRingAM();

    // Under the graph lock, any thread. As a new processor: the DC blockers silent, the sine at
    // its start, the noise at its first value.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty Frequency{440.0};  // Hz, internal sine
    DQBoolProperty AM{false};           // false ring modulation, true amplitude modulation; read every block

    static constexpr uint32_t kTableSize = 1024;

private:
    DQStaticPropertyTable table;
    DQSignal modulator;                // the conditioned second input
    DCBlocker inputBlocker;            // on inlet 0
    DCBlocker modulatorBlocker;        // on inlet 1
    DQFunctionTable sine{kTableSize};  // sin(2 pi i / 1024)
    DQOscillator oscillator;           // on the sine table, one tick per sample
    NoiseGenerator noise;              // the anti-denormal noise floor, on both inputs
};
