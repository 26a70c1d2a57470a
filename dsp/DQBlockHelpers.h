#pragma once

#include <cstdint>

#include "DQBlockLoop.h"
#include "DQSignal.h"

// Small value types that processors keep as plain members and run inside their block loops.
// None allocates or holds global state.

// One-pole DC blocker: y = 0.999827 * (x - x1) + 0.999655 * y1 (corner near 2.4 Hz at 44.1 kHz,
// unit gain at half the sample rate).
struct DCBlocker {
    float previousInput = 0.0f;   // x1
    float previousOutput = 0.0f;  // y1

    static constexpr float kInputWeight = 0.999827f;
    static constexpr float kFeedback = 0.999655f;

    float Tick(float x) noexcept
    {
        const float y = static_cast<float>(static_cast<double>(kInputWeight) * x -
                                           static_cast<double>(kInputWeight) * previousInput +
                                           static_cast<double>(kFeedback) * previousOutput);
        previousInput = x;
        previousOutput = y;
        return y;
    }

    // `in` and `out` may be the same signal.
    void ProcessBlock(const DQSignal& in, DQSignal& out) noexcept
    {
        for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = Tick(in[i]);
    }

    void Reset() noexcept { previousInput = previousOutput = 0.0f; }
};

// A gain that reaches each new target linearly over exactly one block. The first target after
// construction is taken at once (steps == -1 means "no value yet").
struct DQVInterp {
    int32_t steps = -1;      // per-sample increments still to apply
    double value = 0.0;      // current value
    double increment = 0.0;  // added to value once per sample while steps > 0

    void SetTarget(double target) noexcept
    {
        if (steps < 0) {
            value = target;
            steps = 0;
        } else {
            steps = static_cast<int32_t>(DQBlockSize);
            increment = (target - value) / DQBlockSize;
        }
    }

    // out[i] = in[i] * value, the increment applied before each multiplication. A ramp that has
    // run out multiplies by a constant: one plain product over the block.
    DQVInterp& Process(const DQSignal& in, DQSignal& out) noexcept
    {
        if (steps <= 0) {
            DQForEachSample(in, out, [v = value](float x, float) { return static_cast<float>(x * v); });
            return *this;
        }
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            Step();
            out[i] = static_cast<float>(in[i] * value);
        }
        return *this;
    }

    DQVInterp& ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
    {
        if (steps <= 0) {
            DQForEachSample(in, out, [v = value](float x, float y) { return static_cast<float>(y + x * v); });
            return *this;
        }
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            Step();
            out[i] = static_cast<float>(out[i] + in[i] * value);
        }
        return *this;
    }

    // Advances the ramp by a whole block at once (for owners that use the value per block).
    void AdvanceBlock() noexcept
    {
        if (steps <= 0) return;  // run out, or never set
        const uint32_t n = static_cast<uint32_t>(steps) < DQBlockSize ? static_cast<uint32_t>(steps) : DQBlockSize;
        value += increment * n;
        steps -= static_cast<int32_t>(n);
    }

    // Advances the ramp by one sample (for owners that read the value inside their own loop).
    void Step() noexcept
    {
        if (steps > 0) {
            value += increment;
            --steps;
        }
    }
};

// One-pole smoother on a gain: g = a * target + b * g per sample.
struct SmoothedGain {
    float sampleRate;    // Hz, used only for the coefficients
    float gain = 0.0f;   // current smoothed gain
    float a;             // weight of the target
    float b;             // weight of the previous gain (the pole)
    float target = 0.0f; // gain being approached

    explicit SmoothedGain(double cornerHz);

    void SetTarget(double t) noexcept { target = static_cast<float>(t); }

    DQSignal& Process(DQSignal& x) noexcept
    {
        ProcessInto(x, x);
        return x;
    }

    SmoothedGain& ProcessInto(const DQSignal& in, DQSignal& out) noexcept
    {
        Run(in, out, [](float x, float, double g) { return static_cast<float>(x * g); });
        return *this;
    }

    SmoothedGain& ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
    {
        Run(in, out, [](float x, float y, double g) { return static_cast<float>(y + x * g); });
        return *this;
    }

private:
    // One block: before every sample one step g = a * target + b * gain, kept as a float, then
    // out[i] = op(in[i], out[i], g) with g before that rounding.
    template <class Op>
    void Run(const DQSignal& in, DQSignal& out, Op op) noexcept
    {
        const double pull = static_cast<double>(a) * target;  // the target's share of every step
        const double pole = b;
        // A step that leaves the stored gain as it is computes the same gain from the same
        // operands at every later step: the block is one plain product with it, the same samples
        // as stepping through it without the serial chain of steps.
        const double settled = pull + pole * gain;
        if (static_cast<float>(settled) == gain) {
            DQForEachSample(in, out, [op, settled](float x, float y) { return op(x, y, settled); });
        } else {
            float g = gain;
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                const double next = pull + pole * g;
                g = static_cast<float>(next);
                out[i] = op(in[i], out[i], next);
            }
            gain = g;
        }
        // A gain decaying toward 0 must not linger in denormal numbers.
        if (gain > -1e-8f && gain < 1e-7f) gain = 0.0f;
    }
};

// Equality of two 32-bit handles or iterators.
template <typename T>
inline bool IsEqual(const T& a, const T& b) noexcept
{
    return a == b;
}
template <typename T>
inline bool IsNotEqual(const T& a, const T& b) noexcept
{
    return !(a == b);
}
