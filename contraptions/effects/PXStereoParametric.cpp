#include "PXStereoParametric.h"

PXStereoParametric::PXStereoParametric() : PXMonoParametric(2) {}

void PXStereoParametric::Reset() noexcept
{
    PXMonoParametric::Reset();
    secondChannel.Silence();
}

void PXStereoParametric::Process() noexcept
{
    if (UpdateCoefficients()) secondChannel.CopyCoefficients(FirstChannel());

    const DQSignal& in1 = InletSignal(0);
    const DQSignal& in2 = InletSignal(1);
    DQSignal& out1 = OutletBuffer(0);
    DQSignal& out2 = OutletBuffer(1);
    // The states in registers for the loop: stores to the outlets could otherwise alias them.
    Channel c1 = FirstChannel();
    Channel c2 = secondChannel;
    // Channel 1 takes the generator's next block of noise, channel 2 the block after it.
    NoiseGenerator noise1 = Noise();
    NoiseGenerator noise2 = noise1;
    noise2.SkipBlock();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        out1[i] = c1.Tick(noise1.Next() + in1[i]);
        out2[i] = c2.Tick(noise2.Next() + in2[i]);
    }
    c1.KeepFinite();
    c2.KeepFinite();
    FirstChannel() = c1;
    secondChannel = c2;
    Noise() = noise2;
}
