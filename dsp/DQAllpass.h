#pragma once

#include "DQFeedbackDelay.h"

// Schroeder-style allpass section: the loop stores g * y + x and the output is
// (1 - g * g) * y - x, with y and g rounded to float. Note the input is subtracted with weight 1,
// not g. Delay and coefficient reach a new target over one block; while the coefficient ramps,
// a sample's output takes g before the ramp's step for that sample and its loop value g after.
class DQAllpass : public DQFeedbackDelay {
public:
    using DQFeedbackDelay::DQFeedbackDelay;

    // Audio thread; `in` and `out` may be the same signal. The delay ramp advances per sample.
    void Process(const DQSignal& in, DQSignal& out) noexcept;     // out = (1 - g * g) * y - x
    void ProcessAdd(const DQSignal& in, DQSignal& out) noexcept;  // out += (1 - g * g) * y - x
    // As Process, with the delay advanced once and held for the whole block.
    void ProcessFixedDelay(const DQSignal& in, DQSignal& out) noexcept;
};
