#pragma once

#include <numbers>

#include "DQSignal.h"

// Small per-block filters that the granular and delay effects run over their feedback signal.
// In every routine the input and the output may be the same signal.

// State and coefficients of a one-pole filter, embedded in its owner. The low-pass uses all
// three fields; the high-pass reads only state and b.
struct OnePoleFilterState {
    float state = 0.0f;  // last output of the low-pass; output minus input of the high-pass
    float a = 1.0f;      // input weight of the low-pass, 1 - b
    float b = 0.0f;      // pole, 0 .. 1

    // b and a for a corner of cornerHz: c = 2 - cos(2 pi f / DQSampleRate),
    // b = c - sqrt(c * c - 1), a = 1 - b, computed in double. Owners that write pi with fewer
    // digits pass them. A corner that is not a finite number gives b = 0 (a = 1).
    void SetCorner(double cornerHz, double pi = std::numbers::pi) noexcept;
};

// Audio thread. Per sample: state = a * in + b * state; out = state.
void OnePoleLowPassBlock(OnePoleFilterState& filter, const DQSignal& in, DQSignal& out) noexcept;

// Audio thread. Per sample: y = b * (state + in); state = y - in; out = y,
// the transfer function b (1 - z^-1) / (1 - b z^-1).
void OnePoleHighPassBlock(OnePoleFilterState& filter, const DQSignal& in, DQSignal& out) noexcept;

// Audio thread, in place: a sample strictly between -threshold and threshold becomes 0.
void ThresholdGateBlock(float threshold, DQSignal& signal) noexcept;
