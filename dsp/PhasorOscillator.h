#pragma once

#include <cmath>

#include "DQSignal.h"

// A sine oscillator that rotates the point (x, y) by the step angle once per sample; y is the
// output. Four multiplications per sample instead of a sine call. x = 1, y = 0 starts a unit sine
// at phase 0; the caller sets the step's sine and cosine (SetStep).
struct PhasorOscillator {
    float sinW = 0.0f;  // sine of the step angle
    float cosW = 1.0f;  // cosine of the step angle
    float x = 1.0f;     // rotating point
    float y = 0.0f;

    // Back to phase 0 (x = 1, y = 0); the step stays.
    void Restart() noexcept
    {
        x = 1.0f;
        y = 0.0f;
    }

    // The step angle in radians per sample; the point keeps its place, so the tone goes on without
    // a phase jump.
    void SetStep(float w) noexcept
    {
        sinW = std::sin(w);
        cosW = std::cos(w);
    }

    // One block of sine into `out` (overwritten), then the point is brought back to unit length.
    // A serial chain (each point is the last one rotated, rounded to float), so the loop runs at
    // the latency of one multiply and one add per sample.
    void Process(DQSignal& out) noexcept;

    // Float rounding makes the radius drift by a few parts in 10^7 per sample, audibly within
    // minutes; once per block the point is scaled back onto the unit circle. A point that is
    // no longer finite (a step computed from a bad value) restarts at phase 0.
    void Renormalise() noexcept
    {
        const double r2 = static_cast<double>(x) * x + static_cast<double>(y) * y;
        if (!(r2 > 1e-30) || !std::isfinite(r2)) {
            x = 1.0f;
            y = 0.0f;
            return;
        }
        const double k = 1.0 / std::sqrt(r2);
        x = static_cast<float>(x * k);
        y = static_cast<float>(y * k);
    }
};
