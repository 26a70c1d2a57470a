#include "PXMonoMixer.h"

#include "DQMixBlocks.h"
#include "PXInputPair.h"

void PXMonoMixer::Process() noexcept
{
    TakeChanges();

    // Unconnected channels cost nothing; the first connected one writes the outlet.
    DQSignal& out = OutletBuffer(0);
    const float* inputs[PXMixerMaxChannels];
    double gains[PXMixerMaxChannels];
    size_t count = 0;
    bool atRest = true;
    for (int k = 0; k < ChannelCount(); ++k) {
        const DQSignal& in = InletSignal(k);
        if (!PXIsConnected(in)) continue;
        atRest = atRest && Ramp(k).steps <= 0 && &in != &out;
        inputs[count] = in.Samples();
        gains[count++] = Ramp(k).value;
    }
    // Every ramp at rest: the channels are summed in one pass over the outlet.
    if (atRest && count > 0) {
        MixScaledBlocks(inputs, gains, count, out.Samples());
        return;
    }
    bool written = false;
    for (int k = 0; k < ChannelCount(); ++k) {
        const DQSignal& in = InletSignal(k);
        if (!PXIsConnected(in)) continue;
        if (written)
            Ramp(k).ProcessAdd(in, out);
        else
            Ramp(k).Process(in, out);
        written = true;
    }
    if (!written) out.Fill(0.0f);
}
