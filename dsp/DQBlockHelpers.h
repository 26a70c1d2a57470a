#pragma once

#include <cmath>
#include <cstdint>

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

    // Evaluated in float with the feedback term added last, so that the recursion from one
    // output to the next is one multiply and one add long: the blocker runs at the speed of a
    // plain one-pole filter.
    float Tick(float x) noexcept
    {
        const float y = (kInputWeight * x - kInputWeight * previousInput) + kFeedback * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

    // `in` and `out` may be the same signal. A NaN or infinite input sample spoils the rest of
    // its block, never the next one.
    void ProcessBlock(const DQSignal& in, DQSignal& out) noexcept
    {
        DCBlocker state = *this;  // in a register, not reloaded after every store to `out`
        for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = state.Tick(in[i]);
        *this = state;
        KeepFinite();
    }

    void Reset() noexcept { previousInput = previousOutput = 0.0f; }
    // Starts over from silence when the state is no longer finite (a NaN or infinity went in).
    // Owners that run Tick in their own loops call it after the block.
    void KeepFinite() noexcept
    {
        if (!std::isfinite(previousInput) || !std::isfinite(previousOutput)) Reset();
    }
};

// A gain that reaches each new target linearly over exactly one block. The first target after
// construction is taken at once (steps == -1 means "no value yet").
struct DQVInterp {
    int32_t steps = -1;      // per-sample increments still to apply
    double value = 0.0;      // current value
    double increment = 0.0;  // added to value once per sample while steps > 0

    // Back to "no value yet", as constructed: the next target is taken at once.
    void Reset() noexcept
    {
        steps = -1;
        value = 0.0;
        increment = 0.0;
    }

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

    // out[i] = in[i] * value, the increment applied before each multiplication. Audio thread.
    // A ramp at rest (the common case) runs as one vector loop.
    DQVInterp& Process(const DQSignal& in, DQSignal& out) noexcept;
    // out[i] = out[i] + in[i] * value, likewise.
    DQVInterp& ProcessAdd(const DQSignal& in, DQSignal& out) noexcept;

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
    bool jumpToNextTarget = false;  // set by Reset: the next target is the gain at once

    explicit SmoothedGain(double cornerHz);

    void SetTarget(double t) noexcept
    {
        target = static_cast<float>(t);
        if (jumpToNextTarget) {
            gain = target;
            jumpToNextTarget = false;
        }
    }
    // The gain at its target, and the next target taken at once rather than glided to: a
    // processor starts (made, or reset before an export or a play from the song's start) with its
    // smoothed values where their properties put them, not fading in from where they stood.
    void Reset() noexcept
    {
        gain = target;
        jumpToNextTarget = true;
    }

    // x[i] = x[i] * g, out[i] = in[i] * g, out[i] = out[i] + in[i] * g, g stepping once per
    // sample. Audio thread. Once the gain has settled (a step no longer changes it, which a
    // one-pole in float reaches within a few thousand samples of a change) every g of the block
    // is the same and the block runs as one vector loop.
    DQSignal& Process(DQSignal& x) noexcept;
    SmoothedGain& ProcessInto(const DQSignal& in, DQSignal& out) noexcept;
    SmoothedGain& ProcessAdd(const DQSignal& in, DQSignal& out) noexcept;

private:
    // The unrounded gain of the step after `running`, whose float rounding becomes `running`. The
    // loops run the gain in a local and store it after the block: kept in the object, every output
    // store (a float that might be the gain) would make the compiler reload it between the steps.
    double Next(float& running) const noexcept
    {
        const double g = static_cast<double>(a) * target + static_cast<double>(b) * running;
        running = static_cast<float>(g);
        return g;
    }
    // Whether the gain stands still: its next step rounds back to the same float, and so does
    // every step after it. `g` receives the step's unrounded gain.
    bool IsSettled(double& g) const noexcept
    {
        g = static_cast<double>(a) * target + static_cast<double>(b) * gain;
        return static_cast<float>(g) == gain;
    }
public:
    // A target that is not finite becomes 0, and a gain that is not finite restarts at the target,
    // so that one bad value never stays in the smoother. Process and its siblings call it after
    // every block.
    void KeepFinite() noexcept
    {
        if (!std::isfinite(target)) target = 0.0f;
        if (!std::isfinite(gain)) gain = target;
    }

private:
    // A gain decaying toward 0 must not linger in denormal numbers.
    void Flush() noexcept
    {
        KeepFinite();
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
