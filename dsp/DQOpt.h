#pragma once

#include <cstdint>

// The two per-sample routines the signal code calls everywhere.

// Integer part of a non-negative float, toward zero.
inline int32_t _DQTruncate(float x) noexcept { return static_cast<int32_t>(x); }

// Value interpolated linearly between points[floor(position)] and the next point. The caller
// passes a position in [0, size] of a table that carries a guard point after its last entry.
// A whole position reads its one point alone: at position == size that is the guard point, and
// the entry after it (which does not exist) is never touched.
inline float _DQInterpLookup(const float* points, float position) noexcept
{
    const int32_t i = static_cast<int32_t>(position);
    const float frac = position - static_cast<float>(i);
    const float a = points[i];
    if (frac == 0.0f) return a;
    return a + (points[i + 1] - a) * frac;
}
