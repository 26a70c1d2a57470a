#include "PXDediDiravo.h"

#include <cmath>

#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"

namespace {

constexpr double kDefaultGain = 1.0, kDefaultBitDepth = 24.0, kDefaultDecimation = 1.0;

// The quantised step of x x scale: truncated toward zero and limited in floating point first, so
// that no value (a loud sample, an infinity, NaN) reaches the integer conversion out of range.
double QuantisedStep(double x) noexcept
{
    if (x >= PXDediDiravo::kHighestStep) return PXDediDiravo::kHighestStep;
    if (x <= PXDediDiravo::kLowestStep) return PXDediDiravo::kLowestStep;
    if (x != x) return 0.0;
    return static_cast<double>(static_cast<int32_t>(x));
}

}  // namespace

PXDediDiravo::PXDediDiravo() : DQSignalProcessor(nullptr, 1, 1) {}

void PXDediDiravo::Reset() noexcept
{
    phase = 0.0f;
    held = 0.0f;
    DQSetChanged(InputGain, BitDepth, Decimation);
}

DQPropertyTable* PXDediDiravo::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, InputGain, "InputGain", &DQGainUnitsInstance, 0.0, 2.0, true);
        c.AddProperty(table, BitDepth, "BitDepth", &DQAbstractUnitsInstance, 1.0, 24.0, true);
        c.AddProperty(table, Decimation, "Decimation", &DQAbstractUnitsInstance, 1.0, 100.0, true);
    });
}

void PXDediDiravo::Process() noexcept
{
    // When BitDepth changed, InputGain's bit is left for the next block.
    if (BitDepth.TakeChanged() || InputGain.TakeChanged()) {
        const double bits = WorkingValue(BitDepth.Get(), kMinBitDepth, kMaxBitDepth, kDefaultBitDepth);
        const double gain = WorkingValue(InputGain.Get(), -HUGE_VAL, HUGE_VAL, kDefaultGain);
        scale = std::pow(2.0, bits - 1.0) * gain;
        // At gain 0 every sample quantises to 0, and so does the output.
        inverseScale = scale != 0.0 && std::isfinite(scale) ? 1.0 / scale : 0.0;
        if (!std::isfinite(scale)) scale = 0.0;
    }
    if (Decimation.TakeChanged())
        phaseIncrement = static_cast<float>(
            1.0 / WorkingValue(Decimation.Get(), kMinDecimation, kMaxDecimation, kDefaultDecimation));

    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);
    float p = phase, h = held;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        p += phaseIncrement;
        if (p >= 1.0f) {
            p -= 1.0f;
            h = static_cast<float>(QuantisedStep(in[i] * scale) * inverseScale);
        }
        out[i] = h;
    }
    phase = p;
    held = h;
}
