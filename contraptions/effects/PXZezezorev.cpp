/*
 * Sets up the Zezezorev's per-grain band-pass filter settings. Two noise generators drawing in
 * 0..1 supply the frequency and Q of each new grain. TakeGrainKindChanges hands each generator to
 * PXTakeGrainRange with its range property and limits. Reset restarts both generators at their
 * seeds.
 */
#include "PXZezezorev.h"

#include "DQPropertyUnits.h"

// Both generators draw in 0..1; the frequency draw is passed on as it is, and the Q draw is scaled
// in DrawGrainKind.
PXZezezorev::PXZezezorev() : filterFrequencyDraws(RangeSeed(), 0.0, 1.0), filterQDraws(RangeSeed(), 0.0, 1.0) {}

void PXZezezorev::Reset() noexcept
{
    PXGranularDelay<PXZezezorevGrain>::Reset();
    // The filter draws restart after the base reset, so a reset processor repeats its grain
    // filters. Both ranges are then marked changed.
    filterFrequencyDraws.Restart();
    filterQDraws.Restart();
    DQSetChanged(FilterFrequency, FilterQ);
}

DQPropertyTable* PXZezezorev::GetPropertyTable()
{
    // The class info is static and shared by every PXZezezorev. The lambda adds the granular
    // properties first, then the two ranges bounded by the limits that TakeGrainKindChanges also
    // uses.
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        AddGranularProperties(c);
        c.AddProperty(table, FilterFrequency, "FilterFrequency", &DQFrequencyUnitsInstance,
                      kGrainFilterFrequencyLimits.min, kGrainFilterFrequencyLimits.max, true);
        c.AddProperty(table, FilterQ, "FilterQ", &DQAbstractUnitsInstance, kGrainFilterQLimits.min,
                      kGrainFilterQLimits.max, true);
    });
}

void PXZezezorev::TakeGrainKindChanges() noexcept
{
    PXTakeGrainRange(FilterFrequency, filterFrequencyDraws, kGrainFilterFrequencyLimits);
    PXTakeGrainRange(FilterQ, filterQDraws, kGrainFilterQLimits);
}

void PXZezezorev::DrawGrainKind(PXZezezorevGrain& grain) noexcept
{
    // A draw of 0 gives Q 1, 1 gives 50 and 0.5 gives 25.5, which spans TuneFilter's kLowestQ to
    // kHighestQ.
    const double q = filterQDraws.Draw() * 49.0 + 1.0;
    grain.TuneFilter(filterFrequencyDraws.Draw(), q);
}
