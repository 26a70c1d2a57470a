#include "PXCrossfader.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "DQMixBlocks.h"
#include "DQPropertyUnits.h"
#include "PXInputPair.h"
#include "PXWorkingValue.h"

namespace {

// Whether the smoother is at rest and the end of the block leaves it so (its flush changes
// nothing): then every ProcessInto and ProcessAdd of the block multiplies by the same `g`, the
// one step's unrounded gain, as SmoothedGain computes it.
bool StaysSettled(const SmoothedGain& s, double& g) noexcept
{
    g = static_cast<double>(s.a) * s.target + static_cast<double>(s.b) * s.gain;
    if (static_cast<float>(g) != s.gain || !std::isfinite(s.target) || !std::isfinite(s.gain)) return false;
    return !(s.gain > -1e-8f && s.gain < 1e-7f) || std::bit_cast<uint32_t>(s.gain) == 0u;
}

}  // namespace

PXCrossfader::PXCrossfader() : DQSignalProcessor(nullptr, 4, 2) {}

DQPropertyTable* PXCrossfader::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, MasterGain, "MasterGain", &DQGainUnitsInstance, 0.0, MaxGain, true);
        c.AddProperty(table, TrimA, "TrimA", &DQGainUnitsInstance, 0.0, MaxGain, true);
        c.AddProperty(table, TrimB, "TrimB", &DQGainUnitsInstance, 0.0, MaxGain, true);
        c.AddProperty(table, Fade, "Fade", &DQAbstractUnitsInstance, 0.0, 1.0, true);
    });
}

void PXCrossfader::Process() noexcept
{
    // The targets follow the current values every block; the changed bits are not needed.
    const double master = PXWorkingGain(MasterGain.Get(), MaxGain);
    const double fade = PXWorkingValue(Fade.Get(), 0.0, 1.0, 0.0);
    const double gainA = (fade >= 0.5 ? 2.0 * (1.0 - fade) : 1.0) * PXWorkingGain(TrimA.Get(), MaxGain) * master;
    const double gainB = (fade <= 0.5 ? 2.0 * fade : 1.0) * PXWorkingGain(TrimB.Get(), MaxGain) * master;

    const PXInputPair a(InletSignal(0), InletSignal(1));
    const PXInputPair b(InletSignal(2), InletSignal(3));
    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);

    smootherA.SetTarget(static_cast<float>(gainA));
    smootherB.SetTarget(static_cast<float>(gainB));
    // Both gains at rest and no input the outlet itself: each side in one pass over its outlet.
    double gains[2];
    if (StaysSettled(smootherA, gains[0]) && StaysSettled(smootherB, gains[1]) && a.left != &left && a.left != &right &&
        a.right != &left && a.right != &right && b.left != &left && b.left != &right && b.right != &left &&
        b.right != &right) {
        const float* lefts[2] = {a.left->Samples(), b.left->Samples()};
        const float* rights[2] = {a.right->Samples(), b.right->Samples()};
        MixScaledBlocks(lefts, gains, 2, left.Samples());
        MixScaledBlocks(rights, gains, 2, right.Samples());
        return;
    }
    smootherA.ProcessInto(*a.left, left).ProcessInto(*a.right, right);
    smootherB.ProcessAdd(*b.left, left).ProcessAdd(*b.right, right);
}
