#pragma once

#include <cstdint>

// Block forms of the wavetable oscillators' read (_DQInterpLookup: linear interpolation at a float
// position, the point itself where the position is whole), for owners that first run the phases
// sample by sample and then read the tables for a whole stretch at once.

// out[i] = gain[i] * (read(points1, pos1[i]) * w1 + read(points2, pos2[i]) * w2) for i in
// [from, to), each product and sum rounded to float in that order; last1 and last2 receive the
// reads at to - 1 (they are left alone when from == to). Positions lie in [0, size] of their
// table, whose guard point is [size]; the point after a whole position is not read.
void MixTwoTableReads(const float* points1, const float* points2, const float* pos1, const float* pos2,
                      const float* gain, float w1, float w2, float* out, uint32_t from, uint32_t to, float& last1,
                      float& last2) noexcept;

// out[k] += read(points, k) * gain for k in [0, count), read at whole positions as the
// interpolating read computes it there: points[k] + (points[k + 1] - points[k]) * 0.0f, so that
// an infinite or NaN point gives what that read gives. Reads points[0 .. count].
void AddWholePositionReads(const float* points, float gain, float* out, uint32_t count) noexcept;
