#include "PXMonoMixer.h"

#include "PXInputPair.h"

void PXMonoMixer::Process() noexcept
{
    TakeChanges();

    // Unconnected channels cost nothing; the first connected one writes the outlet.
    DQSignal& out = OutletBuffer(0);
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
