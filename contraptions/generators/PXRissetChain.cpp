/*
 * Brings raw property values into bounded settings for the Risset chain. It also raises the
 * range's high end to at least low x spacing and counts the voices a range needs, using the same
 * bounds.
 */
#include "PXRissetChain.h"

#include <algorithm>
#include <cmath>

#include "PXWorkingValue.h"

namespace {

// The one-cent floor keeps ln(spacing) above 0, so the bell never divides by 0.
constexpr double kMinSpacing = 1.0005777895065548;  // 2^(1/1200), one cent
constexpr double kMaxSpacing = 4.0;
constexpr double kMaxRate = 5.0;          // octaves per second, either way
constexpr double kLowestLow = 1.0;        // Hz
constexpr double kHighestLow = 100000.0;  // Hz
// Because the largest low times the largest spacing still fits, a raised high end is always in
// range.
constexpr double kHighestHigh = kHighestLow * kMaxSpacing;

}  // namespace

PXRissetSettings PXRissetSettings::Working(double rate, double spacing, DQRange range, int32_t maxVoices) noexcept
{
    PXRissetSettings s;
    // A NaN takes the default: rate 0.1, spacing 1.5, low 80.
    s.rate = PXWorkingValue(rate, -kMaxRate, kMaxRate, 0.1);
    s.spacing = PXWorkingValue(spacing, kMinSpacing, kMaxSpacing, 1.5);
    s.low = static_cast<float>(PXWorkingValue(range.low, kLowestLow, kHighestLow, 80.0));
    // This uses the clamped low and spacing. For example, low 80 and spacing 1.5 put high at 120
    // or more.
    const float lowest = static_cast<float>(s.low * s.spacing);
    s.high = static_cast<float>(PXWorkingValue(range.high, lowest, kHighestHigh, lowest));
    s.maxVoices = std::clamp<int32_t>(maxVoices, 1, 50);
    return s;
}

bool PXRaiseRissetRangeHigh(DQRangeProperty& range, double spacing) noexcept
{
    return range.ModifyIf([spacing](DQRange& r) {
        const float lowest = static_cast<float>(r.low * spacing);
        // A NaN high end compares false here, so it is left as stored.
        if (!(r.high < lowest)) return false;
        r.high = lowest;
        return true;
    });
}

int PXRissetRequiredVoices(DQRange range, double spacing) noexcept
{
    // Rate and voice count play no part here. For example, 80..4000 at spacing 1.5 gives ln 50 /
    // ln 1.5 ≈ 9.65, which rounds up to 10.
    const PXRissetSettings s = PXRissetSettings::Working(0.0, spacing, range, 1);
    return static_cast<int>(std::ceil(std::log(static_cast<double>(s.high) / s.low) / std::log(s.spacing)));
}
