#include "DQPropertyUnits.h"

#include <cmath>

#include "DQNumberText.h"

// Laid out in this order; constant-initialised, so they are usable from any static initialiser.
constinit const DQFrequencyUnits DQFrequencyUnitsInstance;
constinit const DQVolumeUnits DQVolumeUnitsInstance;
constinit const DQGainUnits DQGainUnitsInstance;
constinit const DQDecibelUnits DQDecibelUnitsInstance;
constinit const DQAbstractUnits DQAbstractUnitsInstance;
constinit const DQFractionUnits DQFractionUnitsInstance;
constinit const DQTimeMillisecondsUnits DQTimeMillisecondsUnitsInstance;
constinit const DQTimeSecondsUnits DQTimeSecondsUnitsInstance;
constinit const DQPanningUnits DQPanningUnitsInstance;
constinit const DQTranspositionUnits DQTranspositionUnitsInstance;

namespace {

std::string TwoDecimals(double v) { return DQFixedText(v, 2); }

// printf's "%f": six decimals.
std::string SixDecimals(double v) { return DQFixedText(v, 6); }

// A whole number held in a double, as printf's "%d" would print it; the double is never narrowed
// to an int, so any magnitude prints exactly.
std::string WholeNumber(double whole) { return DQFixedText(whole + 0.0, 0); }

} // namespace

// --- Frequency -----------------------------------------------------------------------------------

std::string DQFrequencyUnits::GetWidestText(double, double maximum) const { return Format(maximum); }
std::string DQFrequencyUnits::Format(double v) const { return TwoDecimals(v) + " Hz"; }

// --- Volume --------------------------------------------------------------------------------------

std::string DQVolumeUnits::GetWidestText(double, double maximum) const { return Format(maximum); }
std::string DQVolumeUnits::Format(double v) const { return TwoDecimals(v); }

// --- Gain ----------------------------------------------------------------------------------------

double DQGainUnits::ToDisplay(double v) const
{
    if (std::isnan(v)) return v;
    if (v <= 0.0) return kSilenceDecibels;  // log10 is not defined there
    return 20.0 * std::log10(v);
}

double DQGainUnits::FromDisplay(double x) const { return std::pow(10.0, 0.05 * x); }

std::string DQGainUnits::GetWidestText(double, double) const { return "+999.99 dB"; }

std::string DQGainUnits::Format(double v) const
{
    if (std::isnan(v)) return "nan dB";
    if (v > 0.0) return DQFixedText(20.0 * std::log10(v), 2, true) + " dB";
    return "-oo dB";
}

// --- Decibel -------------------------------------------------------------------------------------

// The larger magnitude printed negative, which is as wide as the positive one under a forced sign.
std::string DQDecibelUnits::GetWidestText(double minimum, double maximum) const
{
    return minimum < -maximum ? Format(minimum) : Format(-maximum);
}

std::string DQDecibelUnits::Format(double v) const { return DQFixedText(v, 2, true) + " dB"; }

// --- Abstract ------------------------------------------------------------------------------------

std::string DQAbstractUnits::GetWidestText(double, double maximum) const { return Format(maximum); }
std::string DQAbstractUnits::Format(double v) const { return TwoDecimals(v); }

// --- Fraction ------------------------------------------------------------------------------------

std::string DQFractionUnits::GetWidestText(double, double) const { return "100%"; }
std::string DQFractionUnits::Format(double v) const { return WholeNumber(std::floor(v * 100.0 + 0.5)) + "%"; }

// --- Time ----------------------------------------------------------------------------------------

std::string DQTimeMillisecondsUnits::GetWidestText(double, double maximum) const { return Format(maximum); }
std::string DQTimeMillisecondsUnits::Format(double v) const { return SixDecimals(v) + " ms"; }

std::string DQTimeSecondsUnits::GetWidestText(double, double maximum) const { return Format(maximum); }
std::string DQTimeSecondsUnits::Format(double v) const { return SixDecimals(v) + " secs"; }

// --- Panning -------------------------------------------------------------------------------------

std::string DQPanningUnits::GetWidestText(double, double) const { return "< 999%"; }

// n = v * 200 toward zero: below 100 leans left, above 100 leans right, 100 is the centre.
std::string DQPanningUnits::Format(double v) const
{
    const double n = std::trunc(v * 200.0);
    if (n < 100.0) return "< " + DQPadLeft(WholeNumber(100.0 - n), 3) + "%";
    if (n > 100.0) return DQPadLeft(WholeNumber(n - 100.0), 3) + "% >";
    if (n == 100.0) return "  ><  ";
    return "nan%";
}

// --- Transposition -------------------------------------------------------------------------------

double DQTranspositionUnits::Cents(double ratio)
{
    if (std::isnan(ratio) || ratio < 0.0) return std::nan("");
    if (ratio == 0.0) return -HUGE_VAL;
    return std::floor(std::log10(ratio) / std::log10(kCentRatio) + 0.5);
}

double DQTranspositionUnits::FromDisplay(double cents) const { return std::pow(kCentRatio, cents); }

// A ratio below 1 is measured by its inverse; the minimum's text (one character wider for its
// sign) wins ties.
std::string DQTranspositionUnits::GetWidestText(double minimum, double maximum) const
{
    double a = minimum;
    if (minimum < 1.0) a = minimum == 0.0 ? HUGE_VAL : 1.0 / minimum;
    return a >= maximum ? Format(minimum) : Format(maximum);
}

std::string DQTranspositionUnits::Format(double v) const { return WholeNumber(Cents(v)) + " cents"; }
