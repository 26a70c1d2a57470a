#include "DQMixBlocks.h"

#include "DQSimd.h"

using namespace dqsimd;

DQ_MULTIVERSION void MixScaledBlocks(const float* const* in, const double* gains, size_t count, float* out) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) {
        Floats y = Narrow(Widen(Load(in[0] + i)) * Splat(gains[0]));
        for (size_t k = 1; k < count; ++k) y = Narrow(Widen(y) + Widen(Load(in[k] + i)) * Splat(gains[k]));
        Store(out + i, y);
    }
}
