#include "PXMonoParametric.h"

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"

namespace {

double WorkingFrequency(const DQDoubleProperty& property, double fallback) noexcept
{
    return WorkingValue(property.Get(), PXMonoParametric::kMinFrequency, PXMonoParametric::kMaxFrequency, fallback);
}

double WorkingGain(const DQDoubleProperty& property) noexcept
{
    return WorkingValue(property.Get(), -PXMonoParametric::kMaxGain, PXMonoParametric::kMaxGain, 0.0);
}

// A peaking band's changed settings, centre first; true when any changed.
bool UpdatePeaking(PeakingSection& section, DQDoubleProperty& centre, double defaultCentre,
                   DQDoubleProperty& bandwidth, double defaultBandwidth, DQDoubleProperty& gain) noexcept
{
    bool changed = false;
    if (centre.TakeChanged()) {
        section.SetCentre(WorkingFrequency(centre, defaultCentre));
        changed = true;
    }
    if (bandwidth.TakeChanged()) {
        section.SetBandwidth(WorkingFrequency(bandwidth, defaultBandwidth));
        changed = true;
    }
    if (gain.TakeChanged()) {
        section.SetGain(WorkingGain(gain));
        changed = true;
    }
    if (changed) section.Update();
    return changed;
}

// A shelf's changed corner and gain; true when either changed (the caller then updates it).
bool UpdateShelf(ShelfSection& section, DQDoubleProperty& corner, double defaultCorner, DQDoubleProperty& gain) noexcept
{
    bool changed = false;
    if (corner.TakeChanged()) {
        section.SetCorner(WorkingFrequency(corner, defaultCorner));
        changed = true;
    }
    if (gain.TakeChanged()) {
        section.SetGain(WorkingGain(gain));
        changed = true;
    }
    return changed;
}

}  // namespace

void PXMonoParametric::Channel::CopyCoefficients(const Channel& other) noexcept
{
    peaking1.CopyCoefficients(other.peaking1);
    peaking2.CopyCoefficients(other.peaking2);
    lowShelf.CopyCoefficients(other.lowShelf);
    highShelf.CopyCoefficients(other.highShelf);
}

void PXMonoParametric::Channel::KeepFinite() noexcept
{
    KeepStatesFinite(peaking1, peaking2, lowShelf, highShelf, dcBlocker);
}

PXMonoParametric::PXMonoParametric() : PXMonoParametric(1) {}

PXMonoParametric::PXMonoParametric(int channels)
    : DQSignalProcessor(nullptr, channels, channels), noise(NoiseGenerator::NoiseFloor())
{
}

DQPropertyTable* PXMonoParametric::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* hz = &DQFrequencyUnitsInstance;
        const DQPropertyUnits* db = &DQDecibelUnitsInstance;
        c.AddProperty(table, HSCutoffFrequency, "HSCutoffFrequency", hz, 500.0, 18000.0, true);
        c.AddProperty(table, HSGain, "HSGain", db, -30.0, 30.0, true);
        c.AddProperty(table, BP1CenterFrequency, "BP1CenterFrequency", hz, 20.0, 18000.0, true);
        c.AddProperty(table, BP1Bandwidth, "BP1Bandwidth", hz, 85.0, 2000.0, true);
        c.AddProperty(table, BP1Gain, "BP1Gain", db, -30.0, 30.0, true);
        c.AddProperty(table, BP2CenterFrequency, "BP2CenterFrequency", hz, 20.0, 18000.0, true);
        c.AddProperty(table, BP2Bandwidth, "BP2Bandwidth", hz, 85.0, 2000.0, true);
        c.AddProperty(table, BP2Gain, "BP2Gain", db, -30.0, 30.0, true);
        c.AddProperty(table, LSCutoffFrequency, "LSCutoffFrequency", hz, 20.0, 10000.0, true);
        c.AddProperty(table, LSGain, "LSGain", db, -30.0, 30.0, true);
    });
}

bool PXMonoParametric::UpdateCoefficients() noexcept
{
    bool changed = UpdatePeaking(channel.peaking1, BP1CenterFrequency, 1000.0, BP1Bandwidth, 20.0, BP1Gain);
    changed |= UpdatePeaking(channel.peaking2, BP2CenterFrequency, 500.0, BP2Bandwidth, 20.0, BP2Gain);
    if (UpdateShelf(channel.lowShelf, LSCutoffFrequency, 100.0, LSGain)) {
        channel.lowShelf.UpdateLow();
        changed = true;
    }
    if (UpdateShelf(channel.highShelf, HSCutoffFrequency, 10000.0, HSGain)) {
        channel.highShelf.UpdateHigh();
        changed = true;
    }
    return changed;
}

void PXMonoParametric::Process() noexcept
{
    UpdateCoefficients();
    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);
    Channel& c = channel;
    for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = c.Tick(noise.Next() + in[i]);
    c.KeepFinite();
}
