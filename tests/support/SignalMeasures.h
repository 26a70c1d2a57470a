#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

// Measures of rendered sound for tests, over any run of float or double samples (a vector, or a
// std::span for part of one). The sample rate is 44100 Hz.

template <class Samples>
double Rms(const Samples& x)
{
    if (x.empty()) return 0.0;
    double sum = 0.0;
    for (auto v : x) sum += static_cast<double>(v) * static_cast<double>(v);
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// The largest magnitude; NaN when a sample is NaN.
template <class Samples>
double Peak(const Samples& x)
{
    double peak = 0.0;
    for (auto v : x) {
        if (std::isnan(v)) return static_cast<double>(v);
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    return peak;
}

template <class Samples>
bool AllFinite(const Samples& x)
{
    return std::all_of(x.begin(), x.end(), [](auto v) { return std::isfinite(v); });
}

// Power of one frequency in a run of samples (Goertzel), normalised so that a sine of amplitude A
// at that frequency gives about A.
template <class Samples>
double ToneLevel(const Samples& x, double frequency)
{
    const double w = 2.0 * std::numbers::pi * frequency / 44100.0;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (auto v : x) {
        const double s0 = static_cast<double>(v) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(x.size());
}

// Frequency from the rising zero crossings, interpolated between samples; 0 with fewer than two.
template <class Samples>
double Frequency(const Samples& x)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double a = x[i - 1], b = x[i];
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * 44100.0 / (last - first);
}
