#pragma once

#include "PXGainMixer.h"

// A stereo mixer: N input pairs (inlet 2k left, 2k + 1 right), each scaled by its pair's gain x the
// master, summed into a left and a right outlet. A pair connected on one side only plays that
// side on both outlets.
class PXStereoMixer : public PXGainMixer {
public:
    // Audio thread, under the graph lock.
    void Process() noexcept override;

protected:
    PXStereoMixer(int pairs, std::span<DQDoubleProperty> gains, std::span<DQVInterp> ramps)
        : PXGainMixer(2 * pairs, 2, gains, ramps)
    {
    }
};

// The processors of "S2Mixer" ... "S12Mixer".
using PXS2Mixer = PXSizedMixer<PXStereoMixer, 2>;
using PXS3Mixer = PXSizedMixer<PXStereoMixer, 3>;
using PXS4Mixer = PXSizedMixer<PXStereoMixer, 4>;
using PXS6Mixer = PXSizedMixer<PXStereoMixer, 6>;
using PXS8Mixer = PXSizedMixer<PXStereoMixer, 8>;
using PXS12Mixer = PXSizedMixer<PXStereoMixer, 12>;
