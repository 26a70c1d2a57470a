/*
 * Mixes two stereo sources into one stereo pair. Each block derives one gain per source from the
 * fade, that source's trim and the master, then gives it to that source's smoother as a target.
 * Source A's smoother overwrites both outlets and source B's smoother adds onto them.
 */
#include "PXCrossfader.h"

#include "DQPropertyUnits.h"
#include "PXInputPair.h"
#include "PXWorkingValue.h"

// Four inlets (A left, A right, B left, B right) and two outlets. The qualified call runs this
// class's Reset during construction.
PXCrossfader::PXCrossfader() : DQSignalProcessor(nullptr, 4, 2) { PXCrossfader::Reset(); }

void PXCrossfader::Reset() noexcept
{
    smootherA.Reset();
    smootherB.Reset();
}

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
    // Fade 0.25 gives A 1.0 and B 2 x 0.25 = 0.5; fade 0.75 gives A 2 x 0.25 = 0.5 and B 1.0; at
    // 0.5 both are 1.0, before trim and master.
    const double gainA = (fade >= 0.5 ? 2.0 * (1.0 - fade) : 1.0) * PXWorkingGain(TrimA.Get(), MaxGain) * master;
    const double gainB = (fade <= 0.5 ? 2.0 * fade : 1.0) * PXWorkingGain(TrimB.Get(), MaxGain) * master;

    const PXInputPair a(InletSignal(0), InletSignal(1));
    const PXInputPair b(InletSignal(2), InletSignal(3));
    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);

    smootherA.SetTarget(static_cast<float>(gainA));
    // A must write before B adds: reversing the order would add B onto the previous block's data
    // and then overwrite it.
    smootherA.ProcessInto(*a.left, left).ProcessInto(*a.right, right);
    smootherB.SetTarget(static_cast<float>(gainB));
    smootherB.ProcessAdd(*b.left, left).ProcessAdd(*b.right, right);
}
