#include "ParametricSections.h"

#include <cmath>

#include "DQSignal.h"

namespace {

// The sections' formulas write 2 pi and pi with these digits.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

}  // namespace

void PeakingSection::SetCentre(double hz) noexcept { b = -std::cos(kTwoPi * hz / DQSampleRate); }

void PeakingSection::SetBandwidth(double hz) noexcept
{
    const double t = std::tan(kPi * hz / DQSampleRate);
    a = (1.0 - t) / (1.0 + t);
}

void PeakingSection::SetGain(double decibels) noexcept { K = std::pow(10.0, 0.05 * decibels); }

void PeakingSection::Update() noexcept
{
    c0 = ((a + 1.0 + K) - K * a) * 0.5;
    c1 = (1.0 + a) * b;
    c2 = (K * a + (1.0 - K) + a) * 0.5;
    feedback = a;
}

void PeakingSection::CopyCoefficients(const PeakingSection& o) noexcept
{
    a = o.a;
    b = o.b;
    K = o.K;
    c0 = o.c0;
    c1 = o.c1;
    c2 = o.c2;
    feedback = o.feedback;
}

ShelfSection::ShelfSection() noexcept
{
    SetCorner(440.0);
}

void ShelfSection::SetCorner(double hz) noexcept
{
    const double w = kTwoPi * hz / DQSampleRate;
    cosW = std::cos(w);
    sinW = std::sin(w);
}

void ShelfSection::SetGain(double decibels) noexcept
{
    A = std::pow(10.0, 0.025 * decibels);
    beta = std::sqrt((A * A + 1.0) - (A - 1.0) * (A - 1.0));
}

void ShelfSection::UpdateLow() noexcept
{
    const double n = (A + 1.0) + (A - 1.0) * cosW + beta * sinW;
    b0 = A * ((A + 1.0) - (A - 1.0) * cosW + beta * sinW) / n;
    b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW) / n;
    b2 = A * ((A + 1.0) - (A - 1.0) * cosW - beta * sinW) / n;
    a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW) / n;
    a2 = ((A + 1.0) + (A - 1.0) * cosW - beta * sinW) / n;
}

void ShelfSection::UpdateHigh() noexcept
{
    const double n = (A + 1.0) - (A - 1.0) * cosW + beta * sinW;
    b0 = A * ((A + 1.0) + (A - 1.0) * cosW + beta * sinW) / n;
    b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW) / n;
    b2 = A * ((A + 1.0) + (A - 1.0) * cosW - beta * sinW) / n;
    a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW) / n;
    a2 = ((A + 1.0) - (A - 1.0) * cosW - beta * sinW) / n;
}

void ShelfSection::CopyCoefficients(const ShelfSection& o) noexcept
{
    A = o.A;
    beta = o.beta;
    cosW = o.cosW;
    sinW = o.sinW;
    b0 = o.b0;
    b1 = o.b1;
    b2 = o.b2;
    a1 = o.a1;
    a2 = o.a2;
}
