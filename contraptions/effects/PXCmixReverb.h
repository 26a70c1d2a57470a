#pragma once

#include "DQCmixReverb.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"
#include "WetDryGains.h"

// The VizodEruzir contraption's processor: a mono-in, stereo-out reverberator (DQCmixReverb) with
// an equal-power wet/dry mix. Inlet 0: input. Outlets 0 and 1: left and right. The delay lines
// keep ringing through changes of the reverb time; a reset silences them.
class PXCmixReverb : public DQSignalProcessor {
public:
    PXCmixReverb();

    // Under the graph lock, any thread. As a new processor: the network silent, the noise at
    // its first value, both properties taken at once by the next block.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty ReverbTime{1.0};  // seconds to -60 dB
    DQDoubleProperty WetDryMix{0.5};   // 0 dry only .. 1 reverberation only

private:
    DQStaticPropertyTable table;
    DQCmixReverb reverb;    // the network
    WetDryGains gains;      // from WetDryMix
    NoiseGenerator noise;   // the anti-denormal noise floor added to the input
};
