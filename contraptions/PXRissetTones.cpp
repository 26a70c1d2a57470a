/*
 * Sums several sine tones into one outlet, each tone a rotating phasor with its own smoothed gain,
 * retuned every block from the working settings.
 */
#include "PXRissetTones.h"

#include "DQPropertyUnits.h"
#include "PXContraption.h"

void PXRissetTone::Tune() noexcept
{
    // The phase step in radians per sample, from the tone's frequency and the sample rate.
    oscillator.SetStep(6.283185f * static_cast<float>(frequency) / static_cast<float>(DQSampleRate));
}

void PXRissetTone::ProcessAdd(DQSignal& out) noexcept
{
    // Each sample rotates (x, y) by the step angle, and the new y is the output.
    PhasorOscillator p = oscillator;  // in registers: stores to `out` could otherwise alias them
    DQVInterp g = gain;
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float y = p.sinW * p.x + p.cosW * p.y;
        p.x = p.cosW * p.x - p.sinW * p.y;
        p.y = y;
        g.Step();
        o[i] = static_cast<float>(o[i] + y * g.value);
    }
    oscillator = p;
    gain = g;
    // Renormalised once per block, after the local copies are stored back.
    oscillator.Renormalise();
}

PXRissetTones::PXRissetTones() : DQSignalProcessor(nullptr, 0, 1) {}

DQPropertyTable* PXRissetTones::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, Rate, "Rate", &DQFrequencyUnitsInstance, -5.0, 5.0, true);
        c.AddProperty(table, Spacing, "Spacing", &DQTranspositionUnitsInstance, 1.0005777895065548, 4.0, true);
        c.AddProperty(table, Range, "Range", &DQFrequencyUnitsInstance, 20.0, 10000.0, true);
        c.AddProperty(table, MaxOscillators, "MaxOscillators", &DQAbstractUnitsInstance, 1.0, 50.0, true);
    });
}

void PXRissetTones::Process() noexcept
{
    const PXRissetSettings s =
        PXRissetSettings::Working(Rate.Get(), Spacing.Get(), Range.Get(), MaxOscillators.Get());
    // When the high end of Range is raised to fit the spacing, the owner is told that the Range
    // property changed.
    if (PXRaiseRissetRangeHigh(Range, s.spacing))
        if (PXContraption* owner = GetOwner()) owner->PropertyChanged(kRangeIndex, false);
    tones.Advance(s);

    DQSignal& out = OutletBuffer(0);
    // Tone 0 writes the outlet and its gain then scales it in place; the later tones add to it, so
    // the first one must not add.
    PXRissetTone& base = tones.InUse(0);
    base.Tune();
    base.oscillator.Process(out);
    base.gain.Process(out, out);
    for (int k = 1; k < tones.Count(); ++k) {
        PXRissetTone& t = tones.InUse(k);
        t.Tune();
        t.ProcessAdd(out);
    }
    // The rest are off at once and hold their phases.
    for (int k = tones.Count(); k < PXRissetChain<PXRissetTone>::kVoices; ++k) tones.InUse(k).Silence();
}
