#pragma once

#include "DQSignal.h"

// A constant-peak band-pass section (unit gain at its centre frequency): per sample
// y = c0 x + c1 x2 - c2 y1 - c3 y2, computed with the double coefficients and kept in float
// states. b1 is 0, so the numerator has two terms.
//
// The section is stable for a centre frequency strictly between 0 and half the sample rate and a
// Q above 0; owners clamp what they pass.
struct BandPassBiquad {
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;  // denominator before normalisation
    double b0 = 0.0, b2 = 0.0;            // numerator before normalisation (b1 = 0)
    double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;  // b0/a0, b2/a0, a1/a0, a2/a0
    float x1 = 0.0f, x2 = 0.0f;  // the last two inputs
    float y1 = 0.0f, y2 = 0.0f;  // the last two outputs

    // w = 2 pi f / DQSampleRate, alpha = sin(w) sinh(1 / (2 Q)); b0 = alpha, b2 = -alpha,
    // a0 = 1 + alpha, a1 = -2 cos(w), a2 = 1 - alpha. The state is not touched.
    void SetBandPass(double frequency, double q) noexcept;
    // Clears the two inputs and outputs.
    void Reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    // One sample through the section.
    float Tick(float x) noexcept
    {
        const float y = static_cast<float>(c0 * x + c1 * x2 - c2 * y1 - c3 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // Audio thread. The block through the section, in place. A state that a non-finite sample
    // spoilt starts over from silence after the block.
    void ProcessInPlace(DQSignal& signal) noexcept;
};
