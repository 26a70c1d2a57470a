#pragma once

#include "DQBlockHelpers.h"
#include "DQBlockSweep.h"
#include "DQComb.h"
#include "DQDoubleProperty.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"
#include "WetDryGains.h"

// The Flanger contraption's processor: one feedback comb whose fundamental (the reciprocal of its
// delay) is swept between the bounds of FrequencyRange by a slow sine, mixed with the clean input
// by the equal-power law. One inlet, one outlet. The sweep value is taken once per block; the
// comb's delay then glides to it linearly over the block.
class PXFlanger : public DQSignalProcessor {
public:
    PXFlanger();

    // Under the graph lock, any thread. As a new processor: the comb and the DC blocker silent,
    // the sweep at its start, the noise at its first value, every property taken at once by the
    // next block (the comb's delay and feedback without a glide).
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQRangeProperty FrequencyRange{440.0f, 1600.0f};  // Hz, the comb fundamental's sweep bounds
    DQDoubleProperty Rate{1.0};                       // Hz, sweep frequency
    DQDoubleProperty Feedback{0.9};                   // comb loop gain
    DQDoubleProperty WetDryMix{0.7};                  // 0 dry only .. 1 comb only

    static constexpr double kMaxDelaySeconds = 0.1;  // the comb's buffer: down to 10 Hz

private:
    DQStaticPropertyTable table;
    DQComb comb{kMaxDelaySeconds};  // delay in samples = DQSampleRate / swept frequency
    DCBlocker dcBlocker;            // on the wet path's input
    WetDryGains gains;              // from WetDryMix
    DQBlockSweep sweep;             // 0 .. 1, once per block
    NoiseGenerator noise;           // the anti-denormal noise floor
};
