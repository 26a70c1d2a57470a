/*
 * A flanger: a feedback comb whose delay follows a sweep across FrequencyRange, mixed with the dry
 * input. Each block takes changed properties, ticks the sweep once, tunes the comb and processes
 * the conditioned input.
 */
#include "PXFlanger.h"

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "NoiseFloorInput.h"

PXFlanger::PXFlanger() : DQSignalProcessor(nullptr, 1, 1), noise(NoiseGenerator::NoiseFloor()) {}

void PXFlanger::Reset() noexcept
{
    comb.Reset();
    comb.delay.Reset();
    comb.feedback.Reset();
    dcBlocker.Reset();
    gains = {};
    sweep.Reset();
    noise.Restart();
    DQSetChanged(FrequencyRange, Rate, Feedback, WetDryMix);
}

DQPropertyTable* PXFlanger::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, FrequencyRange, "FrequencyRange", &DQFrequencyUnitsInstance, 20.0, 4000.0, true);
        c.AddProperty(table, Rate, "Rate", &DQFrequencyUnitsInstance, 0.001, 100.0, true);
        c.AddProperty(table, Feedback, "Feedback", &DQFractionUnitsInstance, 0.0, 0.95, true);
        c.AddProperty(table, WetDryMix, "WetDryMix", &DQFractionUnitsInstance, 0.0, 1.0, true);
    });
}

void PXFlanger::Process() noexcept
{
    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);

    if (Rate.TakeChanged()) sweep.SetRate(Rate.Get());
    if (Feedback.TakeChanged())
        comb.feedback.SetTarget(WorkingValue(Feedback.Get(), -DQStableFeedbackLimit, DQStableFeedbackLimit, 0.0));
    if (WetDryMix.TakeChanged()) SetWetDryGains(gains, WetDryMix.Get());

    const float s = sweep.Tick();
    const DQRange range = FrequencyRange.Get();
    // The sweep is sampled once per block, so the tuning steps block by block; for example, s =
    // 0.5 over 20 .. 4000 Hz gives 2010 Hz.
    const float f = range.low + s * (range.high - range.low);
    comb.SetFrequency(f);  // delay DQSampleRate / f, kept inside the buffer

    // The outlet buffer holds the conditioned input, so the comb works in place there while the
    // mix still reads the dry signal from `in`.
    AddNoiseFloorAndBlockDC(noise, dcBlocker, in, out);
    comb.Process(out, out);
    MixWetDryBlock(gains, in, out);
}
