#pragma once

#include "DQFiniteState.h"

// The filter sections of the parametric equalisers. Coefficients are doubles, computed only when a
// setting changes; the memories are float values. Each Set call stores its setting, and Update
// recomputes the coefficients from all of them.

// The memories of a second-order section: the last two inputs and outputs, each a float value
// (outputs are rounded to float when stored) held in a double, so that a sample converts each
// value once, not at every use.
struct SectionMemory {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    // Stores the sample's input and its output y rounded to float, and returns that output.
    double Shift(double x, double y) noexcept
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = static_cast<float>(y);
        return y1;
    }
    void KeepFinite() noexcept { KeepStatesFinite(x1, x2, y1, y2); }
};

// A second-order allpass-based peaking section (after Regalia and Mitra): unit gain away from the
// centre and K at the centre, with the width set by the allpass's bandwidth coefficient.
struct PeakingSection {
    double a = 0.99995;   // bandwidth coefficient (1 - t) / (1 + t), t = tan(pi B / DQSampleRate)
    double b = 0.999999;  // centre coefficient -cos(2 pi f / DQSampleRate)
    double K = 10.0;      // linear gain at the centre
    double c0 = 0.0, c1 = 0.0, c2 = 0.0;  // feed-forward coefficients
    double feedback = 0.0;                // a, as the y2 coefficient
    SectionMemory m;

    PeakingSection() noexcept { Update(); }

    void SetCentre(double hz) noexcept;
    void SetBandwidth(double hz) noexcept;
    void SetGain(double decibels) noexcept;
    void Update() noexcept;

    // y = c0 x + (x1 - y1) c1 + c2 x2 - a y2, summed so that the two terms that wait (the input
    // from the stage before, the output of the sample before) come last, one after the other.
    // `x` and the result are float values held in doubles.
    double Tick(double x) noexcept { return m.Shift(x, ((c1 * m.x1 + c2 * m.x2 - feedback * m.y2) + c0 * x) - c1 * m.y1); }
    void KeepFinite() noexcept { m.KeepFinite(); }
};

// A shelving biquad with slope 1; the same record serves the low and the high shelf, whose
// coefficients differ (Update). The gain is A^2 on the shelf and A at the corner.
struct ShelfSection {
    double A = 1.0;                    // amplitude 10 ^ (dB / 40)
    double beta = 1.4142135623730951;  // sqrt((A^2 + 1) - (A - 1)^2)
    double cosW = 0.0, sinW = 0.0;     // of w = 2 pi f / DQSampleRate
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    SectionMemory m;

    ShelfSection() noexcept;

    void SetCorner(double hz) noexcept;
    void SetGain(double decibels) noexcept;
    // The coefficients of a low shelf, or of a high shelf (the low shelf's with cos w and the
    // odd coefficients negated).
    void Update(bool high) noexcept;

    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, the terms in x and y1 last (as in PeakingSection).
    // `x` and the result are float values held in doubles.
    double Tick(double x) noexcept { return m.Shift(x, ((b1 * m.x1 + b2 * m.x2 - a2 * m.y2) + b0 * x) - a1 * m.y1); }
    void KeepFinite() noexcept { m.KeepFinite(); }
};

// Copies a section's coefficients, leaving `to` its own memories.
template <class Section>
void CopyCoefficients(Section& to, const Section& from) noexcept
{
    const SectionMemory kept = to.m;
    to = from;
    to.m = kept;
}
