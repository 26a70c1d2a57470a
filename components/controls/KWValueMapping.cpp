/*
 * Converts between a value and a position from 0 to 1. Both range ends and the value go through
 * Warp (identity, base-10 or base-2 logarithm) and are interpolated there; Unwarp reverses the
 * result. Ticks are spaced in plain values.
 */
#include "KWValueMapping.h"

#include <cmath>

namespace {

// The mapped coordinate of x for a scale; the logarithmic and octave scales are the same mapping
// computed in another base.
double Warp(double x, KWValueScale scale)
{
    switch (scale) {
    case KWValueScale::Logarithmic: return std::log10(x);
    case KWValueScale::Octave: return std::log10(x) / std::log10(2.0);
    case KWValueScale::Linear: break;
    }
    return x;
}

double Unwarp(double x, KWValueScale scale)
{
    switch (scale) {
    case KWValueScale::Logarithmic: return std::pow(10.0, x);
    case KWValueScale::Octave: return std::pow(2.0, x);
    case KWValueScale::Linear: break;
    }
    return x;
}

}  // namespace

double KWValueToPosition(double v, double lo, double hi, KWValueScale scale)
{
    // A NaN value passes both tests and ends as 0 below. A logarithmic range 10 .. 1000 puts 100
    // at (2 - 1) / (3 - 1) = 0.5.
    if (v > hi) return 1.0;
    if (v < lo) return 0.0;
    const double a = Warp(lo, scale);
    const double p = (Warp(v, scale) - a) / (Warp(hi, scale) - a);
    if (!std::isfinite(p)) return 0.0;
    return p;
}

double KWPositionToValue(double p, double lo, double hi, KWValueScale scale)
{
    // Octave example: 20 .. 80 at 0.5 gives 2 raised to the midpoint of their base-2 logs, 40.
    if (scale == KWValueScale::Linear) return lo + (hi - lo) * p;
    const double a = Warp(lo, scale);
    const double v = Unwarp(a + (Warp(hi, scale) - a) * p, scale);
    return std::isfinite(v) ? v : lo;
}

double KWLinearFraction(double v, double lo, double hi)
{
    const double f = (v - lo) / (hi - lo);
    return std::isfinite(f) ? f : 0.0;
}

std::vector<double> KWAutoTickValues(double lo, double hi, double frequency)
{
    std::vector<double> values;
    // Written negated so that NaN is refused too.
    if (!(frequency > 0.0)) return values;
    double v = lo + frequency;
    double previous = lo;
    while (v < hi && v != previous && static_cast<int>(values.size()) < kMaxAutoTicks) {
        values.push_back(v);
        previous = v;
        v += frequency;
    }
    return values;
}
