#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "DQBlockHelpers.h"
#include "DQSignal.h"

// Test signals and measurements on rendered output.
namespace measures {

using Signal = std::vector<float>;

inline Signal Silence(size_t n) { return Signal(n, 0.0f); }

inline Signal Impulse(size_t n, size_t at = 0, float value = 1.0f)
{
    Signal x(n, 0.0f);
    x[at] = value;
    return x;
}

// The input whose DC-blocked form is a unit impulse at 0 (the blocker's inverse applied to an
// impulse): an impulse slightly above 1 followed by a small constant. Echo areas of an effect that
// blocks DC on its input then measure its loop gains without the blocker's tail.
inline Signal DCBlockedImpulse(size_t n)
{
    const double w = DCBlocker::kInputWeight, p = DCBlocker::kFeedback;
    Signal x(n, static_cast<float>((1.0 - p) / w));
    x[0] = static_cast<float>(1.0 / w);
    return x;
}

inline Signal Sine(size_t n, double hz, double amplitude = 1.0)
{
    Signal x(n);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / DQSampleRate));
    return x;
}

// Amplitude of the component at `hz` in x[from, from + count), by correlation with a sine and a
// cosine (exact for a whole number of periods).
inline double Amplitude(const Signal& x, double hz, size_t from, size_t count)
{
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        const double t = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / DQSampleRate;
        s += x[i] * std::sin(t);
        c += x[i] * std::cos(t);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(count);
}

inline double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

inline double Rms(const Signal& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// x through a one-pole low-pass with its corner at `hz`.
inline Signal LowPassed(const Signal& x, double hz)
{
    const double b = std::exp(-2.0 * std::numbers::pi * hz / DQSampleRate);
    Signal y(x.size());
    double state = 0.0;
    for (size_t i = 0; i < x.size(); ++i) y[i] = static_cast<float>(state = (1.0 - b) * x[i] + b * state);
    return y;
}

inline double Peak(const Signal& x, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < to; ++i) peak = std::fmax(peak, std::fabs(x[i]));
    return peak;
}

inline bool AllFinite(const Signal& x)
{
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

// The sum of x[from .. to] inclusive: the area of an echo spread by interpolation.
inline double Area(const Signal& x, size_t from, size_t to)
{
    double a = 0.0;
    for (size_t i = from; i <= to; ++i) a += x[i];
    return a;
}

// The time of x[from .. to] inclusive weighted by the samples: where an interpolated echo stands.
inline double Centroid(const Signal& x, size_t from, size_t to)
{
    double a = 0.0, m = 0.0;
    for (size_t i = from; i <= to; ++i) {
        a += x[i];
        m += static_cast<double>(i) * x[i];
    }
    return m / a;
}

// The complex response at `hz` of an impulse response, |sum h[n] e^(-j w n)|.
inline double ResponseMagnitude(const Signal& h, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / DQSampleRate;
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        re += h[n] * std::cos(w * static_cast<double>(n));
        im -= h[n] * std::sin(w * static_cast<double>(n));
    }
    return std::hypot(re, im);
}

// The minimum of a function with one minimum in [a, b], by golden-section search.
template <class F>
double MinimumBetween(F&& f, double a, double b, double tolerance = 1e-4)
{
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = f(c), fd = f(d);
    while (b - a > tolerance) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        }
    }
    return 0.5 * (a + b);
}

}  // namespace measures
