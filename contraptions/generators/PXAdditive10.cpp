#include "PXAdditive10.h"

#include <cmath>
#include <string>

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"

namespace {

constexpr float kTwoPi = 6.283185f;  // written with these digits; the step is computed in float

// The smoother runs once per block: a 5 Hz corner at the block rate is the same angle as a corner
// of 5 x DQBlockSize Hz at the sample rate.
constexpr double kSmootherCornerHz = 5.0 * DQBlockSize;

}  // namespace

PXAdditive10::PXAdditive10() : DQSignalProcessor(nullptr, 0, 1), frequency(kSmootherCornerHz)
{
    frequency.sampleRate = static_cast<float>(DQSampleRate / DQBlockSize);  // blocks per second
    frequency.gain = static_cast<float>(kInitialFrequency);
    frequency.SetTarget(kInitialFrequency);
    for (int k = 0; k < kPartialCount; ++k)
        partials[k].SetStep(static_cast<float>(2.0 * 3.1415926 * kInitialFrequency * (k + 1) / DQSampleRate));
    const double first = 1.0;
    Amp[0].SetFromValue(&first);
    PXAdditive10::Reset();
}

void PXAdditive10::Reset() noexcept
{
    for (PhasorOscillator& p : partials) p.Restart();
    // The next block takes Frequency as the smoothed fundamental itself.
    frequency.Reset();
    Frequency.SetChanged();
}

DQPropertyTable* PXAdditive10::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, Frequency, "Frequency", &DQFrequencyUnitsInstance, kMinFrequency, kMaxFrequency, true);
        c.AddProperty(table, Gain, "Gain", &DQGainUnitsInstance, 0.0, 1.0, true);
        for (int k = 0; k < kPartialCount; ++k)
            c.AddProperty(table, Amp[k], ("Amp_" + std::to_string(k)).c_str(), &DQAbstractUnitsInstance, 0.0, 1.0, true);
    });
}

void PXAdditive10::Process() noexcept
{
    // The working frequency stays inside the property's range, so the smoother and the rotations
    // can never run away (a NaN from a damaged document counts as the initial frequency).
    if (Frequency.TakeChanged())
        frequency.SetTarget(WorkingValue(Frequency.Get(), kMinFrequency, kMaxFrequency, kInitialFrequency));
    const float f = static_cast<float>(static_cast<double>(frequency.a) * frequency.target +
                                       static_cast<double>(frequency.b) * frequency.gain);
    frequency.gain = f;

    float gains[kLanes] = {};
    const double gain = WorkingValue(Gain.Get(), 0.0, 1.0, 0.0);
    for (int k = 0; k < kPartialCount; ++k) {
        const float w = kTwoPi * (static_cast<float>(k) * f + f) / static_cast<float>(DQSampleRate);
        partials[k].SetStep(w);
        gains[k] = static_cast<float>(WorkingValue(Amp[k].Get(), 0.0, 1.0, 0.0) * 0.5 * gain);
    }

    // All partials advance together, one lane each; the sum is then taken in partial order.
    float* out = OutletBuffer(0).Samples();
    float px[kLanes], py[kLanes], ps[kLanes], pc[kLanes], terms[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        px[k] = partials[k].x;
        py[k] = partials[k].y;
        ps[k] = partials[k].sinW;
        pc[k] = partials[k].cosW;
    }
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        for (int k = 0; k < kLanes; ++k) {
            const float nx = pc[k] * px[k] - ps[k] * py[k];
            const float ny = ps[k] * px[k] + pc[k] * py[k];
            px[k] = nx;
            py[k] = ny;
            terms[k] = ny * gains[k];
        }
        float sum = terms[0];
        for (int k = 1; k < kPartialCount; ++k) sum += terms[k];
        out[i] = sum;
    }

    // Float rounding lets each point's radius drift by parts in 10^7 per sample: every point goes
    // back on the unit circle once per block.
    for (int k = 0; k < kLanes; ++k) {
        partials[k].x = px[k];
        partials[k].y = py[k];
        partials[k].Renormalise();
    }
}
