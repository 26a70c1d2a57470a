#include "PXStereoMixer.h"

#include "DQMixBlocks.h"
#include "PXInputPair.h"

void PXStereoMixer::Process() noexcept
{
    TakeChanges();

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    const float* lefts[PXMixerMaxChannels];
    const float* rights[PXMixerMaxChannels];
    double gains[PXMixerMaxChannels];
    size_t count = 0;
    bool atRest = true;
    for (int k = 0; k < ChannelCount(); ++k) {
        const PXInputPair pair(InletSignal(2 * k), InletSignal(2 * k + 1));
        if (!pair.connected) continue;
        atRest = atRest && Ramp(k).steps <= 0 && pair.left != &left && pair.left != &right && pair.right != &left &&
                 pair.right != &right;
        lefts[count] = pair.left->Samples();
        rights[count] = pair.right->Samples();
        gains[count++] = Ramp(k).value;
    }
    // Every ramp at rest: each side is summed in one pass over its outlet.
    if (atRest && count > 0) {
        MixScaledBlocks(lefts, gains, count, left.Samples());
        MixScaledBlocks(rights, gains, count, right.Samples());
        return;
    }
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
