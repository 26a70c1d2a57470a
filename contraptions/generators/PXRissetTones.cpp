/*
 * Renders the RissetTones sound one block at a time. Process reads the four properties into
 * working settings, may raise the high end of Range and tell the owner, advances the chain, tunes
 * each tone in use and hands them to ProcessBank, which writes their gain-weighted sines into
 * outlet 0. Tones past the chain's count are silenced afterwards. ProcessBank renders the tones in
 * groups across vector lanes, and falls back to ProcessAdd for each tone when a group's gain ramps
 * cannot be loaded.
 */
#include "PXRissetTones.h"

#include "DQPropertyUnits.h"
#include "PXContraption.h"
#include "PXRissetBank.h"

void PXRissetTone::Tune() noexcept
{
    // Process calls this every block for each tone in use, so the step follows the frequency as
    // the chain glides.
    oscillator.SetStep(6.283185f * static_cast<float>(frequency) / static_cast<float>(DQSampleRate));
}

void PXRissetTone::ProcessAdd(DQSignal& out) noexcept
{
    PhasorOscillator p = oscillator;  // in registers: stores to `out` could otherwise alias them
    DQVInterp g = gain;
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        // One rotation of (x, y) by the step w. Starting from x 1, y 0, the first output is sin w
        // and the second is sin 2w.
        const float y = p.sinW * p.x + p.cosW * p.y;
        p.x = p.cosW * p.x - p.sinW * p.y;
        p.y = y;
        g.Step();
        o[i] = static_cast<float>(o[i] + y * g.value);
    }
    oscillator = p;
    gain = g;
    oscillator.Renormalise();
}

namespace {

// Up to Lanes tones' ProcessAdd side by side (overwriting `out` first with `into`).
template <int Lanes>
void ProcessToneGroup(PXRissetTone* const* tones, int n, DQSignal& out, bool into) noexcept
{
    using V = rissetbank::Vectors<Lanes>;
    using Floats = typename V::Floats;
    using Doubles = typename V::Doubles;
    DQVInterp* ramps[Lanes];
    for (int k = 0; k < n; ++k) ramps[k] = &tones[k]->gain;
    typename V::Ramps g;
    if (!g.Load(ramps, n)) {  // a ramp stopping inside the block: one tone after another
        if (into) out.Fill(0.0f);
        for (int k = 0; k < n; ++k) tones[k]->ProcessAdd(out);
        return;
    }
    // Lanes past n stay all zero, so their t is 0 and they add nothing to the sum whatever their
    // gain.
    Floats s{}, c{}, x{}, y{};
    for (int k = 0; k < n; ++k) {
        const PhasorOscillator& p = tones[k]->oscillator;
        s[k] = p.sinW;
        c[k] = p.cosW;
        x[k] = p.x;
        y[k] = p.y;
    }
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        // PhasorOscillator's rotation in every lane.
        const Floats t = s * x + c * y;
        x = c * x - s * y;
        y = t;
        g.value += g.increment;
        // Each lane's sample is widened to double before its gain and the lane sum, so each output
        // sample is rounded to float only once.
        const Doubles terms = __builtin_convertvector(t, Doubles) * g.value;
        o[i] = static_cast<float>(static_cast<double>(into ? 0.0f : o[i]) + V::Sum(terms));
    }
    for (int k = 0; k < n; ++k) {
        PhasorOscillator& p = tones[k]->oscillator;
        p.x = x[k];
        p.y = y[k];
        p.Renormalise();
    }
    g.Store(ramps, n);
}

}  // namespace

void PXRissetTone::ProcessBank(PXRissetTone* const* tones, int n, DQSignal& out) noexcept
{
    if (n <= 0) {
        out.Fill(0.0f);
        return;
    }
    // Only the first group writes over `out`, so no separate clear is needed; the later groups add
    // to it.
    rissetbank::ForEachGroup(tones, n, [&]<int Lanes>(PXRissetTone* const* group, int count, bool first) {
        ProcessToneGroup<Lanes>(group, count, out, first);
    });
}

PXRissetTones::PXRissetTones() : DQSignalProcessor(nullptr, 0, 1) {}

void PXRissetTones::Reset() noexcept { tones.Reset(); }

DQPropertyTable* PXRissetTones::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        // Range is added third, matching kRangeIndex = 2, which Process uses to notify the owner.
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
    // When Range's high end is raised, the owner is told through kRangeIndex so the window can
    // follow. A processor with no owner tells no one.
    if (PXRaiseRissetRangeHigh(Range, s.spacing))
        if (PXContraption* owner = GetOwner()) owner->PropertyChanged(kRangeIndex, false);
    tones.Advance(s);

    PXRissetTone* bank[PXRissetChain<PXRissetTone>::kVoices];
    for (int k = 0; k < tones.Count(); ++k) {
        bank[k] = &tones.InUse(k);
        // Tuned after Advance, so the step uses this block's frequency.
        bank[k]->Tune();
    }
    PXRissetTone::ProcessBank(bank, tones.Count(), OutletBuffer(0));
    // The rest are off at once and hold their phases.
    for (int k = tones.Count(); k < PXRissetChain<PXRissetTone>::kVoices; ++k) tones.InUse(k).Silence();
}
