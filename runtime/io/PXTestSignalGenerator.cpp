#include "PXTestSignalGenerator.h"

#include <cmath>

#include "DQPropertyUnits.h"

namespace {

constexpr float TwoPi = 6.283185f;                             // the step is computed in float precision
constexpr double InitialStep = 2764.601402282715;              // 2 pi x 440
constexpr double MinFrequency = 10.0, MaxFrequency = 20000.0;  // Hz

// The working copies of the property values, bounded so that a value from a damaged document
// cannot put infinities or NaN into the oscillator or the smoother, whose state would never
// recover from them. The properties themselves keep what was stored.
float WorkingFrequency(double f) noexcept
{
    if (!(f >= MinFrequency)) return static_cast<float>(MinFrequency);  // also NaN
    return static_cast<float>(f > MaxFrequency ? MaxFrequency : f);
}

double WorkingAmplitude(double a) noexcept
{
    if (!(a >= 0.0)) return 0.0;  // also NaN
    return a > 1.0 ? 1.0 : a;
}

}  // namespace

PXTestSignalGenerator::PXTestSignalGenerator()
    : DQSignalProcessor(nullptr, 0, 1),
      noise(NoiseGenerator::TimeSeed(), -1.0, 2.0),
      gain(20.0)
{
    const float w = static_cast<float>(InitialStep / DQSampleRate);
    phasor.SetStep(w);
    PXTestSignalGenerator::Reset();
}

void PXTestSignalGenerator::Reset() noexcept
{
    phasor.Restart();
    noise.Restart();
    // The next block takes Amplitude as the gain itself.
    gain.Reset();
    Amplitude.SetChanged();
}

DQPropertyTable* PXTestSignalGenerator::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, Amplitude, "Amplitude", &DQGainUnitsInstance, 0.0, 1.0, true);
        c.AddProperty(table, Frequency, "Frequency", &DQFrequencyUnitsInstance, MinFrequency, MaxFrequency, true);
        c.AddProperty(table, Waveform, "Waveform", &DQAbstractUnitsInstance, 0.0, 1.0, true);
    });
}

void PXTestSignalGenerator::Process() noexcept
{
    DQSignal& out = OutletBuffer(0);
    if (Waveform.Get() == 1) {
        if (Frequency.TakeChanged()) phasor.SetStep(TwoPi * WorkingFrequency(Frequency.Get()) / static_cast<float>(DQSampleRate));
        phasor.Process(out);
    } else {
        // Frequency's change stays pending until the sine resumes.
        noise.Process(out);
    }
    if (Amplitude.TakeChanged()) gain.SetTarget(WorkingAmplitude(Amplitude.Get()));
    gain.Process(out);
}
