/*
 * Runs five parallel feedback combs over one conditioned input. Process first applies any changed
 * frequency and reverb time to each comb. It then adds the noise floor to the input times
 * InputGain and removes DC. Finally it sums the combs' outputs, each scaled by its Gain, into the
 * outlet. Reset silences every comb and marks all properties changed, so the next block takes them
 * at once.
 */
#include "PX5Zerad.h"

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "NoiseFloorInput.h"

namespace {

// Property names by comb index; each array's order must match the Frequency, ReverbTime and Gain
// arrays.
constexpr const char* kFrequencyNames[] = {"Frequency_0", "Frequency_1", "Frequency_2", "Frequency_3", "Frequency_4"};
constexpr const char* kReverbTimeNames[] = {"ReverbTime_0", "ReverbTime_1", "ReverbTime_2", "ReverbTime_3",
                                            "ReverbTime_4"};
constexpr const char* kGainNames[] = {"Gain_0", "Gain_1", "Gain_2", "Gain_3", "Gain_4"};

// A reverb time of 0 or less would give a loop gain of 1 or more; a huge one, a gain that rounds to 1.
constexpr double kMinReverbTime = 0.001, kMaxReverbTime = 1000.0;  // seconds
constexpr double kDefaultReverbTime = 1.0;

// Brings a gain within ±DQWorkingGainLimit, with 0 passed as the default value.
float WorkingGain(double gain) noexcept
{
    return static_cast<float>(WorkingValue(gain, -DQWorkingGainLimit, DQWorkingGainLimit, 0.0));
}

}  // namespace

PX5Zerad::PX5Zerad() : DQSignalProcessor(nullptr, 1, 1), noise(NoiseGenerator::NoiseFloor()) {}

void PX5Zerad::Reset() noexcept
{
    for (DQComb& comb : combs) {
        comb.Reset();
        comb.delay.Reset();
        comb.feedback.Reset();
    }
    dcBlocker.Reset();
    noise.Restart();
    InputGain.SetChanged();
    for (int n = 0; n < kCombCount; ++n) DQSetChanged(Frequency[n], ReverbTime[n], Gain[n]);
}

DQPropertyTable* PX5Zerad::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, InputGain, "InputGain", &DQGainUnitsInstance, 0.0, 1.0, true);
        for (int n = 0; n < kCombCount; ++n)
            c.AddProperty(table, Frequency[n], kFrequencyNames[n], &DQFrequencyUnitsInstance, 16.0, 2000.0, true);
        for (int n = 0; n < kCombCount; ++n)
            c.AddProperty(table, ReverbTime[n], kReverbTimeNames[n], &DQTimeSecondsUnitsInstance, 0.02, 10.0, true);
        for (int n = 0; n < kCombCount; ++n)
            c.AddProperty(table, Gain[n], kGainNames[n], &DQGainUnitsInstance, 0.0, 1.5, true);
    });
}

void PX5Zerad::Process() noexcept
{
    for (int n = 0; n < kCombCount; ++n) {
        DQComb& comb = combs[n];
        // The frequency first: the loop gain is computed from the comb's frequency.
        if (Frequency[n].TakeChanged())
            comb.SetFrequency(WorkingValue(Frequency[n].Get(), kMinFrequency, kMaxFrequency, kMinFrequency));
        if (ReverbTime[n].TakeChanged())
            comb.SetReverbTime(WorkingValue(ReverbTime[n].Get(), kMinReverbTime, kMaxReverbTime, kDefaultReverbTime));
    }

    AddNoiseFloorAndBlockDC(noise, dcBlocker, InletSignal(0), conditioned, WorkingGain(InputGain.Get()));
    DQSignal& out = OutletBuffer(0);
    // Comb 0 is written through combOut with its gain, overwriting the outlet, and the other combs
    // then add into it with their own gains, so this step must come first.
    combs[0].Process(conditioned, combOut);
    out.SetScalarTimesSignal(WorkingGain(Gain[0].Get()), combOut);
    for (int n = 1; n < kCombCount; ++n) combs[n].ProcessAdd(conditioned, out, WorkingGain(Gain[n].Get()));
}
