#pragma once

#include "DQFeedbackDelay.h"

// Feedback comb filter: the loop stores g * y + x and the output is the delayed loop signal y
// alone, without the direct input. Delay and feedback reach a new target over one block.
class DQComb : public DQFeedbackDelay {
public:
    using DQFeedbackDelay::DQFeedbackDelay;

    // Audio thread. The feedback ramp heads for the gain at which the loop falls by 60 dB in t
    // seconds: 0.001 ^ ((1 / frequency) / t). Call after SetFrequency.
    void SetReverbTime(double t) noexcept;

    // Audio thread; `in` and `out` may be the same signal. The delay ramp advances per sample.
    void Process(const DQSignal& in, DQSignal& out) noexcept;        // out = y
    void ProcessAdd(const DQSignal& in, DQSignal& out, float gain) noexcept;  // out += y * gain
    // As Process, with the delay advanced once and held for the whole block.
    void ProcessFixedDelay(const DQSignal& in, DQSignal& out) noexcept;
};
