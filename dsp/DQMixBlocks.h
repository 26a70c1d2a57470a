#pragma once

#include <cstddef>

// Sums of scaled blocks in one pass: each input block is read once and each output block written
// once, however many inputs there are. Every step is the one the per-input loops compute (the
// first term out = float(in * g), then out = float(out + in * g) for each further input in order,
// in double), so the sums are bit-identical to scaling into the output and adding the rest one
// input at a time. The outputs must not be among the inputs. Audio thread.

// out = in[0] * gains[0] + in[1] * gains[1] + ... (count >= 1).
void MixScaledBlocks(const float* const* in, const double* gains, size_t count, float* out) noexcept;

// left and right, each from every input with its own gain (count >= 1).
void MixScaledBlocksStereo(const float* const* in, const double* leftGains, const double* rightGains, size_t count,
                           float* left, float* right) noexcept;
