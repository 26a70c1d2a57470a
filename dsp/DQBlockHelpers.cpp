#include "DQBlockHelpers.h"

#include <cmath>

#include "DQSimd.h"

using namespace dqsimd;

SmoothedGain::SmoothedGain(double cornerHz) : sampleRate(static_cast<float>(DQSampleRate))
{
    // Pi is taken as 3.1415926, as the owners write 2 * pi * f.
    const double w = 2.0 * 3.1415926 * cornerHz / sampleRate;
    const double c = 2.0 - std::cos(w);
    b = static_cast<float>(c - std::sqrt(c * c - 1.0));
    a = 1.0f - b;
}

// ---------------------------------------------------------------------------------------------
// Gain ramp: a ramp at rest multiplies by one value; a moving one adds its increment sample by
// sample in double, a chain no vector can shorten without changing the sums.

DQ_MULTIVERSION DQVInterp& DQVInterp::Process(const DQSignal& in, DQSignal& out) noexcept
{
    const float* x = in.Samples();
    float* y = out.Samples();
    if (steps <= 0) {
        const float f = static_cast<float>(value);
        if (static_cast<double>(f) == value) {
            // A value that is a float (0, 1, a pan-law point ...): the product of two floats is
            // exact in double, so rounding it to float gives the float product itself.
            const Floats g = Splat(f);
            for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(y + i, Load(x + i) * g);
            return *this;
        }
        const Doubles v = Splat(value);
        for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(y + i, Narrow(Widen(Load(x + i)) * v));
        return *this;
    }
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        Step();
        y[i] = static_cast<float>(x[i] * value);
    }
    return *this;
}

DQ_MULTIVERSION DQVInterp& DQVInterp::ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
{
    const float* x = in.Samples();
    float* y = out.Samples();
    if (steps <= 0) {
        const Doubles v = Splat(value);
        for (uint32_t i = 0; i < DQBlockSize; i += kLanes)
            Store(y + i, Narrow(Widen(Load(y + i)) + Widen(Load(x + i)) * v));
        return *this;
    }
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        Step();
        y[i] = static_cast<float>(y[i] + x[i] * value);
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Smoothed gain: settled, one vector loop with the one step gain; moving, the one-pole runs sample
// by sample (each step rounds to float before the next, so it is a serial chain).

DQ_MULTIVERSION DQSignal& SmoothedGain::Process(DQSignal& signal) noexcept
{
    float* x = signal.Samples();
    double g;
    if (IsSettled(g)) {
        const Doubles v = Splat(g);
        for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Narrow(Widen(Load(x + i)) * v));
    } else {
        float running = gain;
        for (uint32_t i = 0; i < DQBlockSize; ++i) x[i] = static_cast<float>(x[i] * Next(running));
        gain = running;
    }
    Flush();
    return signal;
}

DQ_MULTIVERSION SmoothedGain& SmoothedGain::ProcessInto(const DQSignal& in, DQSignal& out) noexcept
{
    const float* x = in.Samples();
    float* y = out.Samples();
    double g;
    if (IsSettled(g)) {
        const Doubles v = Splat(g);
        for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(y + i, Narrow(Widen(Load(x + i)) * v));
    } else {
        float running = gain;
        for (uint32_t i = 0; i < DQBlockSize; ++i) y[i] = static_cast<float>(x[i] * Next(running));
        gain = running;
    }
    Flush();
    return *this;
}

DQ_MULTIVERSION SmoothedGain& SmoothedGain::ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
{
    const float* x = in.Samples();
    float* y = out.Samples();
    double g;
    if (IsSettled(g)) {
        const Doubles v = Splat(g);
        for (uint32_t i = 0; i < DQBlockSize; i += kLanes)
            Store(y + i, Narrow(Widen(Load(y + i)) + Widen(Load(x + i)) * v));
    } else {
        float running = gain;
        for (uint32_t i = 0; i < DQBlockSize; ++i) y[i] = static_cast<float>(y[i] + x[i] * Next(running));
        gain = running;
    }
    Flush();
    return *this;
}
