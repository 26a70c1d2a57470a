#pragma once

#include "DQSignal.h"
#include "PXRissetChain.h"

// A constant-peak band-pass biquad (unit gain at its centre frequency), coefficients in double,
// state in float. Embedded in each RissetFilters filter and in each Zezezorev grain.
struct BandPassBiquad {
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;        // denominator before normalisation
    double b0 = 0.0, b2 = 0.0;                  // numerator before normalisation (b1 is 0)
    double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;  // b0/a0, b2/a0, a1/a0, a2/a0
    float x1 = 0.0f, x2 = 0.0f;                 // the last two inputs
    float y1 = 0.0f, y2 = 0.0f;                 // the last two outputs

    // One sample: y = c0 x + c1 x2 - c2 y1 - c3 y2, computed in double, kept as float.
    float Tick(float x) noexcept
    {
        const float y = static_cast<float>(c0 * x + c1 * x2 - c2 * y1 - c3 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // A state made non-finite by a NaN or infinite input starts over from silence.
    void KeepFinite() noexcept;
};

// One filter of the RissetFilters bank: a band-pass at its chain frequency with an output gain ramp.
struct PXRissetFilter : PXRissetVoice {
    BandPassBiquad section;

    // The highest centre frequency a section is tuned to: at and above half the sample rate the
    // coefficients turn unstable (sin w falls to 0 and below) and the filter diverges within a tenth
    // of a second. The bank silences filters above it.
    static constexpr double kHighestFrequency = 0.45 * DQSampleRate;  // Hz

    // Construction: the section cleared and tuned to 440 Hz at Q 1, the gain never set.
    PXRissetFilter() noexcept
    {
        Reset(section);
        SetBandPass(section, 440.0, 1.0);
    }

    // Clears the section's state (x1, x2, y1, y2).
    static void Reset(BandPassBiquad& section) noexcept;
    // Tunes the section to `frequency` Hz with quality `Q`, leaving its state: w = 2 pi f / sample
    // rate, alpha = sin w sinh(1 / (2 Q)); b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 cos w,
    // a2 = 1 - alpha.
    static void SetBandPass(BandPassBiquad& section, double frequency, double Q) noexcept;

    // Audio thread: `in` through the section, times the gain ramp (advanced before each sample), into
    // `out` (overwritten) or added to it.
    void ProcessInto(const DQSignal& in, DQSignal& out) noexcept;
    void ProcessAdd(const DQSignal& in, DQSignal& out) noexcept;

    // Audio thread: the first of `n` filters' ProcessInto and the others' ProcessAdd over `in` into
    // `out`, run side by side (see PXRissetBank.h), two groups to a loop; the result differs from
    // the filters run one after another only in the rounding of the sum. No filter: `out` is silent.
    static void ProcessBank(PXRissetFilter* const* filters, int n, const DQSignal& in, DQSignal& out) noexcept;
};
