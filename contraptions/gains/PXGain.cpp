#include "PXGain.h"

#include "DQPropertyUnits.h"
#include "PXWorkingValue.h"

DQPropertyTable* PXGain::BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info)
{
    return table.Bind(info, [&](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, Gain, "Gain", &DQGainUnitsInstance, 0.0, MaxGain, true);
    });
}

void PXGain::Reset() noexcept
{
    ramp.Reset();
    Gain.SetChanged();
}

void PXGain::Process() noexcept
{
    if (Gain.TakeChanged()) ramp.SetTarget(PXWorkingGain(Gain.Get(), MaxGain));

    // Every channel, connected or not, is multiplied by the gain as a float.
    if (ramp.steps <= 0) {
        const float g = static_cast<float>(ramp.value);
        for (int c = 0; c < InletCount(); ++c) OutletBuffer(c).SetSignalTimesScalar(InletSignal(c), g);
        return;
    }
    // While the gain ramps, every channel sees the same ramp values: each runs on a copy, and the
    // ramp then stands where the copies ended.
    DQVInterp channelRamp = ramp;
    for (int c = 0; c < InletCount(); ++c) {
        channelRamp = ramp;
        const DQSignal& in = InletSignal(c);
        DQSignal& out = OutletBuffer(c);
        for (uint32_t n = 0; n < DQBlockSize; ++n) {
            channelRamp.Step();
            out[n] = in[n] * static_cast<float>(channelRamp.value);
        }
    }
    ramp = channelRamp;
}
