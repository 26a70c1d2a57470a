#include "DQBlockFilters.h"

#include <cmath>

#include "DQSimd.h"

namespace {

// A non-finite input sample would otherwise stay in a filter's memory for good.
void ForgetIfNotFinite(float& state) noexcept
{
    if (!std::isfinite(state)) state = 0.0f;
}

}  // namespace

void OnePoleFilterState::SetCorner(double cornerHz, double pi) noexcept
{
    const double w = 2.0 * pi * cornerHz / DQSampleRate;
    if (!std::isfinite(w)) {
        b = 0.0f;
        a = 1.0f;
        return;
    }
    const double c = 2.0 - std::cos(w);
    b = static_cast<float>(c - std::sqrt(c * c - 1.0));
    a = static_cast<float>(1.0 - b);
}

// The one-pole filters are recurrences: each output needs the previous one, rounded, so they run
// sample by sample at the speed of their dependency chain (a multiply and an add per sample).
void OnePoleLowPassBlock(OnePoleFilterState& filter, const DQSignal& in, DQSignal& out) noexcept
{
    float state = filter.state;
    const float a = filter.a;
    const float b = filter.b;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        state = a * in[i] + b * state;
        out[i] = state;
    }
    ForgetIfNotFinite(state);
    filter.state = state;
}

void OnePoleHighPassBlock(OnePoleFilterState& filter, const DQSignal& in, DQSignal& out) noexcept
{
    float state = filter.state;
    const float b = filter.b;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float x = in[i];
        const float y = b * (state + x);
        state = y - x;
        out[i] = y;
    }
    ForgetIfNotFinite(state);
    filter.state = state;
}

DQ_MULTIVERSION void ThresholdGateBlock(float threshold, DQSignal& signal) noexcept
{
    using namespace dqsimd;
    float* x = signal.Samples();
    const Floats high = Splat(threshold);
    const Floats low = Splat(-threshold);
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) {
        const Floats v = Load(x + i);
        const Ints inside = (low < v) & (v < high);  // all ones where the sample is gated
        Store(x + i, reinterpret_cast<Floats>(reinterpret_cast<Ints>(v) & ~inside));
    }
}
