#include "PXRissetFilters.h"

#include "DQPropertyUnits.h"
#include "NoiseFloorInput.h"
#include "PXContraption.h"
#include "PXWorkingValue.h"

PXRissetFilters::PXRissetFilters() : DQSignalProcessor(nullptr, 1, 1), noise(NoiseGenerator::NoiseFloor()) {}

void PXRissetFilters::Reset() noexcept
{
    filters.Reset();
    noise.Restart();
    blocker.Reset();
}

DQPropertyTable* PXRissetFilters::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, Rate, "Rate", &DQFrequencyUnitsInstance, -5.0, 5.0, true);
        c.AddProperty(table, Spacing, "Spacing", &DQTranspositionUnitsInstance, 1.0005777895065548, 4.0, true);
        c.AddProperty(table, Range, "Range", &DQFrequencyUnitsInstance, 20.0, 10000.0, true);
        c.AddProperty(table, MaxFilters, "MaxFilters", &DQAbstractUnitsInstance, 1.0, 50.0, true);
        c.AddProperty(table, FilterQ, "FilterQ", &DQAbstractUnitsInstance, 0.0, 1.0, true);
    });
}

void PXRissetFilters::Process() noexcept
{
    const PXRissetSettings s = PXRissetSettings::Working(Rate.Get(), Spacing.Get(), Range.Get(), MaxFilters.Get());
    // A range narrower than one spacing is widened, and the window shown the new range.
    if (PXRaiseRissetRangeHigh(Range, s.spacing))
        if (PXContraption* owner = GetOwner()) owner->PropertyChanged(kRangeIndex, false);
    filters.Advance(s);

    AddNoiseFloorAndBlockDC(noise, blocker, InletSignal(0), work);

    // Filters tuned at or above kHighestFrequency would diverge: they are off, like the filters out
    // of use. The chain rises from the base, so they are the top of it.
    int sounding = 0;
    while (sounding < filters.Count() && filters.InUse(sounding).frequency < PXRissetFilter::kHighestFrequency)
        ++sounding;

    const double q = PXWorkingValue(FilterQ.Get(), 0.0, 1.0, 0.2);
    PXRissetFilter* bank[PXRissetChain<PXRissetFilter>::kVoices];
    for (int k = 0; k < sounding; ++k) {
        bank[k] = &filters.InUse(k);
        PXRissetFilter::SetBandPass(bank[k]->section, bank[k]->frequency, k == 0 ? q * 49.0 + 1.0 : q * 100.0 + 1.0);
    }
    PXRissetFilter::ProcessBank(bank, sounding, work, OutletBuffer(0));
    for (int k = sounding; k < PXRissetChain<PXRissetFilter>::kVoices; ++k) {
        PXRissetFilter& f = filters.InUse(k);
        f.Silence();
        PXRissetFilter::Reset(f.section);
    }
}
