#pragma once

#include "DQFunctionTable.h"

// The wavetables the clock-stepped synthesisers share, each filled into a table of 1024 points.
namespace PXSynthTables {

// A falling ramp over the first eighth, a slow fall back over the next three eighths, then rest,
// with a little of the fundamental added.
inline void FillSaw(DQFunctionTable& t) noexcept
{
    for (uint32_t i = 0; i < 128; ++i) t[i] = static_cast<float>(0.7 * 1.5 * (1.0 - i * 0.0078125));
    for (uint32_t j = 0; j <= 384; ++j) t[128 + j] = static_cast<float>(-0.7 * j / 384.0);
    t.AddSine(1.0f, 0.27f, 0.0f, 0.0f);
}

// The odd harmonics 1 .. 339 at 1/k, normalised to a peak of 0.55.
inline void FillSquare(DQFunctionTable& t) noexcept
{
    for (int k = 1; k <= 339; k += 2) t.AddSine(static_cast<float>(k), 1.0f / k, 0.0f, 0.0f);
    t.Normalize(0.55f);
}

}  // namespace PXSynthTables
