#include "PXStereoMixer.h"

#include "PXInputPair.h"

void PXStereoMixer::Process() noexcept
{
    TakeChanges();

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    bool written = false;
    for (int k = 0; k < ChannelCount(); ++k) {
        const PXInputPair pair(InletSignal(2 * k), InletSignal(2 * k + 1));
        if (!pair.connected) continue;
        // One ramp scales both sides with the same value at every sample: the left side runs on
        // a copy, the right side advances the ramp itself.
        DQVInterp& ramp = Ramp(k);
        DQVInterp leftRamp = ramp;
        if (written) {
            leftRamp.ProcessAdd(*pair.left, left);
            ramp.ProcessAdd(*pair.right, right);
        } else {
            leftRamp.Process(*pair.left, left);
            ramp.Process(*pair.right, right);
        }
        written = true;
    }
    if (!written) {
        left.Fill(0.0f);
        right.Fill(0.0f);
    }
}
