/*
 * Mixes whole blocks one lane group at a time with the SIMD helpers, rounding to float after every
 * term as the header requires.
 */
#include "DQMixBlocks.h"

#include "DQSimd.h"

using namespace dqsimd;

DQ_MULTIVERSION void MixScaledBlocks(const float* const* in, const double* gains, size_t count, float* out) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) {
        // Each term is widened to double and scaled, and the sum is narrowed back to float before
        // the next input is added.
        Floats y = Narrow(Widen(Load(in[0] + i)) * Splat(gains[0]));
        for (size_t k = 1; k < count; ++k) y = Narrow(Widen(y) + Widen(Load(in[k] + i)) * Splat(gains[k]));
        Store(out + i, y);
    }
}

DQ_MULTIVERSION void MixScaledBlocksStereo(const float* const* in, const double* leftGains, const double* rightGains,
                                           size_t count, float* left, float* right) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) {
        // The widened first input is shared by both sides.
        const Doubles x0 = Widen(Load(in[0] + i));
        Floats l = Narrow(x0 * Splat(leftGains[0]));
        Floats r = Narrow(x0 * Splat(rightGains[0]));
        for (size_t k = 1; k < count; ++k) {
            const Doubles x = Widen(Load(in[k] + i));
            l = Narrow(Widen(l) + x * Splat(leftGains[k]));
            r = Narrow(Widen(r) + x * Splat(rightGains[k]));
        }
        Store(left + i, l);
        Store(right + i, r);
    }
}
