#pragma once

#include <vector>

// The value-to-position mapping shared by the knob and both sliders, and the tick helpers built on it.
// A position is a fraction 0 .. 1 of the control's travel.

enum TTickStyle { tsNone, tsAuto, tsManual };

enum class KWValueScale { Linear, Logarithmic, Octave };

// Position of v between lo and hi. A value above hi gives 1 and one below lo gives 0 (tested in that
// order, before the scale). A range that the scale cannot map (lo == hi, non-positive bounds on a
// logarithmic scale) or a NaN value gives 0, so that a position is always a finite number in 0 .. 1.
double KWValueToPosition(double v, double lo, double hi, KWValueScale scale);

// The value at position p. Where the scale cannot map the range the result is lo.
double KWPositionToValue(double p, double lo, double hi, KWValueScale scale);

// (v - lo) / (hi - lo), the linear fraction the knob's tick marks use whatever the scale is;
// 0 for an empty range or a non-finite result.
double KWLinearFraction(double v, double lo, double hi);

// The values of automatic ticks: lo + f, lo + 2f, ... while below hi, accumulated by repeated addition.
// Stops at kMaxAutoTicks values, or when adding f no longer moves the value, so a tiny or non-finite
// spacing cannot loop without end. A spacing that is not positive gives no ticks.
std::vector<double> KWAutoTickValues(double lo, double hi, double frequency);
inline constexpr int kMaxAutoTicks = 4096;
