/*
 * Turns the equaliser settings into section coefficients at DQSampleRate. Each Set call stores an
 * intermediate value, and Update combines those values into the coefficients that Tick reads.
 */
#include "ParametricSections.h"

#include <cmath>

#include "DQSignal.h"

namespace {

// The sections' formulas write 2 pi and pi with these digits.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

}  // namespace

// A centre at a quarter of DQSampleRate gives cos(pi/2), so b is about 0.
void PeakingSection::SetCentre(double hz) noexcept { b = -std::cos(kTwoPi * hz / DQSampleRate); }

void PeakingSection::SetBandwidth(double hz) noexcept
{
    const double t = std::tan(kPi * hz / DQSampleRate);
    a = (1.0 - t) / (1.0 + t);
}

// K is 10^(dB/20), so +6 dB gives K of about 1.995 and 0 dB gives exactly 1.
void PeakingSection::SetGain(double decibels) noexcept { K = std::pow(10.0, 0.05 * decibels); }

void PeakingSection::Update() noexcept
{
    c0 = ((a + 1.0 + K) - K * a) * 0.5;
    c1 = (1.0 + a) * b;
    c2 = (K * a + (1.0 - K) + a) * 0.5;
    feedback = a;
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
    // This uses dB/40, so +12 dB gives A of about 1.995 and a shelf gain A^2 of about 3.98.
    A = std::pow(10.0, 0.025 * decibels);
    // (A^2 + 1) - (A - 1)^2 reduces to 2A, so beta is sqrt(2A); A = 1 gives the default sqrt(2).
    beta = std::sqrt((A * A + 1.0) - (A - 1.0) * (A - 1.0));
}

void ShelfSection::Update(bool high) noexcept
{
    const double c = high ? -cosW : cosW;
    const double n = (A + 1.0) + (A - 1.0) * c + beta * sinW;
    b0 = A * ((A + 1.0) - (A - 1.0) * c + beta * sinW) / n;
    b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / n;
    b2 = A * ((A + 1.0) - (A - 1.0) * c - beta * sinW) / n;
    a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c) / n;
    a2 = ((A + 1.0) + (A - 1.0) * c - beta * sinW) / n;
    // The negated cos w above flips the even terms; negating b1 and a1 completes the high shelf.
    if (high) {
        b1 = -b1;
        a1 = -a1;
    }
}

