/*
 * Computes equal-power wet and dry gains from a mix value and applies them to a block. Each sample
 * is computed in double and only then narrowed back to float.
 */
#include "WetDryGains.h"

#include <cmath>
#include <limits>

#include "DQSimd.h"

namespace {

// The rule's constants are these decimals, not pi / 2, pi / 4 and sqrt(1 / 2) in full.
constexpr double kQuarterTurn = 1.5708;
constexpr double kEighthTurn = -0.785398;
constexpr double kHalfRootTwo = 0.707;

}  // namespace

void SetWetDryGains(WetDryGains& gains, double mix) noexcept
{
    // The negated test also rejects NaN, since NaN compares false, so a non-finite mix or one
    // outside float range returns with the gains unchanged.
    if (!(std::fabs(mix) <= std::numeric_limits<float>::max())) return;
    const float m = static_cast<float>(mix);
    // For example, m = 0 gives a = -0.785398, so cos ≈ 0.7071 and sin ≈ -0.7071, and wet ≈ 0 while
    // dry ≈ 1.4142 * 0.707 ≈ 0.9999; m = 1 swaps the two.
    const double a = m * kQuarterTurn + kEighthTurn;
    const double c = std::cos(a);
    const double s = std::sin(a);
    gains.wet = static_cast<float>((c + s) * kHalfRootTwo);
    gains.dry = static_cast<float>((c - s) * kHalfRootTwo);
}

// out[i] = float(double(out[i]) * wet + double(dry[i]) * dry gain).
DQ_MULTIVERSION void MixWetDryBlock(const WetDryGains& gains, const DQSignal& dry, DQSignal& out) noexcept
{
    using namespace dqsimd;
    const Doubles wet = Splat(static_cast<double>(gains.wet));
    const Doubles dryGain = Splat(static_cast<double>(gains.dry));
    const float* d = dry.Samples();
    float* y = out.Samples();
    // Advances kLanes samples at a time, so DQBlockSize must be a multiple of kLanes. Both inputs
    // of a lane are loaded before its store, which is why `dry` may be `out` itself.
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes)
        Store(y + i, Narrow(Widen(Load(y + i)) * wet + Widen(Load(d + i)) * dryGain));
}
