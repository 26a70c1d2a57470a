#pragma once

#include "PXGainMixer.h"

// A mono mixer: N mono inlets, each scaled by its gain x the master, summed into one outlet.
class PXMonoMixer : public PXGainMixer {
public:
    // Audio thread, under the graph lock.
    void Process() noexcept override;

protected:
    PXMonoMixer(int channels, std::span<DQDoubleProperty> gains, std::span<DQVInterp> ramps)
        : PXGainMixer(channels, 1, gains, ramps)
    {
    }
};

// The processors of "M2Mixer" ... "M12Mixer".
using PXM2Mixer = PXSizedMixer<PXMonoMixer, 2>;
using PXM3Mixer = PXSizedMixer<PXMonoMixer, 3>;
using PXM4Mixer = PXSizedMixer<PXMonoMixer, 4>;
using PXM6Mixer = PXSizedMixer<PXMonoMixer, 6>;
using PXM8Mixer = PXSizedMixer<PXMonoMixer, 8>;
using PXM12Mixer = PXSizedMixer<PXMonoMixer, 12>;
