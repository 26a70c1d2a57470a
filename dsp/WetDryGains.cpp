#include "WetDryGains.h"

#include <cmath>
#include <limits>

namespace {

// The rule's constants are these decimals, not pi / 2, pi / 4 and sqrt(1 / 2) in full.
constexpr double kQuarterTurn = 1.5708;
constexpr double kEighthTurn = -0.785398;
constexpr double kHalfRootTwo = 0.707;

}  // namespace

void SetWetDryGains(WetDryGains& gains, double mix) noexcept
{
    if (!(std::fabs(mix) <= std::numeric_limits<float>::max())) return;
    const float m = static_cast<float>(mix);
    const double a = m * kQuarterTurn + kEighthTurn;
    const double c = std::cos(a);
    const double s = std::sin(a);
    gains.wet = static_cast<float>((c + s) * kHalfRootTwo);
    gains.dry = static_cast<float>((c - s) * kHalfRootTwo);
}

void MixWetDryBlock(const WetDryGains& gains, const DQSignal& dry, DQSignal& out) noexcept
{
    const double wet = gains.wet;
    const double dryGain = gains.dry;
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        out[i] = static_cast<float>(out[i] * wet + dry[i] * dryGain);
}
