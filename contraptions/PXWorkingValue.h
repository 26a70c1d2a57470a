#pragma once

#include <cmath>

#include "DQWorkingValue.h"

// A property value as a processor may compute with it. The property keeps what was stored (a
// document round-trips unchanged), but a damaged document, a preset or a controller may hold a
// value its formulas cannot bear: one that is not a finite number becomes `fallback`, any other
// is brought into [minimum, maximum].
// The signal library's WorkingValue, except that an infinity too is the fallback, not a bound.
inline double PXWorkingValue(double value, double minimum, double maximum, double fallback) noexcept
{
    return std::isfinite(value) ? WorkingValue(value, minimum, maximum, fallback) : fallback;
}

// A linear gain between 0 and `maximum`; not a number, or infinite, is silence.
inline double PXWorkingGain(double value, double maximum) noexcept { return PXWorkingValue(value, 0.0, maximum, 0.0); }
