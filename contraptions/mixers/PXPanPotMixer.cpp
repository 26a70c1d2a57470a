/*
 * Mixes mono channels into a stereo pair. Each Process first runs TakeChanges, which turns a
 * changed gain, pan or master into a left and a right ramp target. The first connected inlet then
 * overwrites both outlets and later inlets add onto them; with nothing connected, both outlets are
 * filled with silence. Reset clears the ramps and flags the master, so the next block recomputes
 * every channel.
 */
#include "PXPanPotMixer.h"

#include "PXInputPair.h"
#include "PXWorkingValue.h"

namespace {
constexpr double CentrePan = 0.5;  // where a pan that is not a number places its channel
}  // namespace

PXPanPotMixer::PXPanPotMixer(std::span<DQDoubleProperty> gains_, std::span<DQDoubleProperty> pans_,
                             std::span<DQVInterp> leftRamps_, std::span<DQVInterp> rightRamps_)
    : DQSignalProcessor(nullptr, static_cast<int>(gains_.size()), 2),
      gains(gains_),
      pans(pans_),
      leftRamps(leftRamps_),
      rightRamps(rightRamps_)
{
    // panLookup holds a pointer to panTable, which is declared before it, so the curve is filled
    // before any block reads it.
    panTable.FillPanCurve();
    // Every block writes both outlets whole (silence when nothing is connected).
    SetOutletsRewrittenEveryBlock();
}

DQPropertyTable* PXPanPotMixer::BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info)
{
    return table.Bind(info, [&](DQStaticPropertyTable::ClassInfo& c) {
        PXAddMixerProperties(c, table, MasterGain, gains, pans);
    });
}

void PXPanPotMixer::Reset() noexcept
{
    for (DQVInterp& ramp : leftRamps) ramp.Reset();
    for (DQVInterp& ramp : rightRamps) ramp.Reset();
    MasterGain.SetChanged();  // every channel takes its targets
}

void PXPanPotMixer::TakeChanges() noexcept
{
    const bool masterChanged = MasterGain.TakeChanged();
    const double m = PXWorkingGain(MasterGain.Get(), PXMixerMaxGain);
    for (size_t k = 0; k < gains.size(); ++k) {
        // Both bits are taken, whichever of them is set.
        const bool gainChanged = gains[k].TakeChanged();
        const bool panChanged = pans[k].TakeChanged();
        // If no bit was set, the ramps keep their previous targets.
        if (!gainChanged && !panChanged && !masterChanged) continue;
        const double g = PXWorkingGain(gains[k].Get(), PXMixerMaxGain);
        const double p = PXWorkingValue(pans[k].Get(), 0.0, 1.0, CentrePan);
        // At p = 0 with a gain of 1 and a master of 0.5, the left target is 1 x 1 x 0.5 = 0.5 and
        // the right target is T(1) x 1 x 0.5 = 0. At p = 0.5, both sides get T(0.5) x gain x
        // master.
        leftRamps[k].SetTarget(panLookup(p) * g * m);
        rightRamps[k].SetTarget(panLookup(1.0 - p) * g * m);
    }
}

void PXPanPotMixer::Process() noexcept
{
    TakeChanges();

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    bool written = false;
    for (size_t k = 0; k < gains.size(); ++k) {
        const DQSignal& in = InletSignal(static_cast<int>(k));
        if (!PXIsConnected(in)) continue;
        // The first connected channel overwrites, so data from the previous block never leaks into
        // the sum.
        if (written) {
            leftRamps[k].ProcessAdd(in, left);
            rightRamps[k].ProcessAdd(in, right);
        } else {
            leftRamps[k].Process(in, left);
            rightRamps[k].Process(in, right);
        }
        written = true;
    }
    // Keeps the promise, made in the constructor, that every block rewrites both outlets whole.
    if (!written) {
        left.Fill(0.0f);
        right.Fill(0.0f);
    }
}
