/*
 * Holds the gain logic the mono and stereo mixers share. At the top of a block, TakeChanges turns
 * changed gains or a changed master into ramp targets. The gains and ramps spans are parallel and
 * indexed by the same k.
 */
#include "PXGainMixer.h"

#include "PXWorkingValue.h"

PXGainMixer::PXGainMixer(int inletCount, int outletCount, std::span<DQDoubleProperty> gains_,
                         std::span<DQVInterp> ramps_)
    : DQSignalProcessor(nullptr, inletCount, outletCount), gains(gains_), ramps(ramps_)
{
    // Every block writes every outlet whole (silence when nothing is connected).
    SetOutletsRewrittenEveryBlock();
}

void PXGainMixer::Reset() noexcept
{
    for (DQVInterp& ramp : ramps) ramp.Reset();
    // The raised master bit makes the next TakeChanges retarget every channel.
    MasterGain.SetChanged();  // every channel takes its target
}

void PXGainMixer::TakeChanges() noexcept
{
    // The master bit is taken once, before the loop, so one master change retargets all channels
    // in the same block.
    const bool masterChanged = MasterGain.TakeChanged();
    const double master = PXWorkingGain(MasterGain.Get(), PXMixerMaxGain);
    for (size_t k = 0; k < gains.size(); ++k) {
        // The channel's bit is taken first in every pass, so it is cleared even when the master
        // alone would have forced the update.
        if (!gains[k].TakeChanged() && !masterChanged) continue;
        // With a gain of 0.5 and a master of 0.8, the ramp's target is 0.4.
        ramps[k].SetTarget(PXWorkingGain(gains[k].Get(), PXMixerMaxGain) * master);
    }
}

DQPropertyTable* PXGainMixer::BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info)
{
    return table.Bind(info, [&](DQStaticPropertyTable::ClassInfo& c) {
        PXAddMixerProperties(c, table, MasterGain, gains);
    });
}
