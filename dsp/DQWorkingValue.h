#pragma once

// Processors take property values as they are stored (documents round-trip unchanged) and clamp
// only the working copy they compute with, so that a value from a damaged document or a runaway
// controller can never make a loop grow, a filter unstable, or an index leave its buffer.

// `value` clamped to [low, high]; NaN gives `fallback`.
constexpr double WorkingValue(double value, double low, double high, double fallback) noexcept
{
    if (value != value) return fallback;
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// The largest loop gain a working copy keeps: a feedback loop of gain 1 or more never decays (or
// grows without bound); at 0.999 it still falls by 60 dB in 6900 round trips.
inline constexpr double DQStableFeedbackLimit = 0.999;

// A linear gain a processor reads every block and multiplies a whole signal by, kept finite.
inline constexpr double DQWorkingGainLimit = 1000.0;
