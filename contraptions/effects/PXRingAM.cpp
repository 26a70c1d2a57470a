#include "PXRingAM.h"

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "NoiseFloorInput.h"

namespace {

constexpr double kDefaultFrequency = 440.0;
// Far beyond the table's resolution; keeps the increment finite.
constexpr double kMaxFrequency = 1.0e6;  // Hz

}  // namespace

PXRingAM::PXRingAM()
    : DQSignalProcessor(nullptr, 2, 1), oscillator(&sine, 0.0, 1.0), noise(NoiseGenerator::NoiseFloor())
{
    sine.AddSine(1.0f, 1.0f, 0.0f, 0.0f);
}

void PXRingAM::Reset() noexcept
{
    inputBlocker.Reset();
    modulatorBlocker.Reset();
    oscillator.phase = 0.0;
    noise.Restart();
    DQSetChanged(Frequency, AM);
}

DQPropertyTable* PXRingAM::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, Frequency, "Frequency", &DQFrequencyUnitsInstance, 20.0, 1500.0, true);
        c.AddProperty(table, AM, "AM", &DQAbstractUnitsInstance, 0.0, 1.0, true);
    });
}

void PXRingAM::Process() noexcept
{
    DQSignal& out = OutletBuffer(0);
    if (Frequency.TakeChanged())
        oscillator.SetFrequency(WorkingValue(Frequency.Get(), -kMaxFrequency, kMaxFrequency, kDefaultFrequency));

    const DQSignal& second = InletSignal(1);
    if (&second != &DQSilentSignal && &second != &out) {
        // Both inputs through their noise floor and DC blocker in one loop, so that the two
        // blockers' recursions run side by side; the modulator's noise is the block after the
        // input's, as two blocks in a row would draw it.
        const DQSignal& in = InletSignal(0);
        NoiseGenerator n1 = noise, n2 = noise;
        n2.SkipBlock();
        DCBlocker b1 = inputBlocker, b2 = modulatorBlocker;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            const float x = b1.Tick(n1.Next() + 1.0f * in[i]);
            const float m = b2.Tick(n2.Next() + 1.0f * second[i]);
            modulator[i] = m;
            out[i] = x * m;
        }
        noise = n2;
        inputBlocker = b1;
        modulatorBlocker = b2;
        inputBlocker.KeepFinite();
        modulatorBlocker.KeepFinite();
        return;
    }
    AddNoiseFloorAndBlockDC(noise, inputBlocker, InletSignal(0), out);
    if (&second != &DQSilentSignal) {
        AddNoiseFloorAndBlockDC(noise, modulatorBlocker, second, modulator);
        out.Multiply(modulator);
    } else if (AM.Get()) {
        for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = (oscillator.Tick() + 1.0f) * 0.5f * out[i];
    } else {
        for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = oscillator.Tick() * out[i];
    }
}
