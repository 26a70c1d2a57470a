#pragma once

#include <cstdint>

#include "DQSignal.h"

// Whole-block sample loops that the compiler can vectorize. Each reads one block and writes
// another that is either the same block or one that does not overlap it (every DQSignal owns its
// own block); the two cases get a loop each, so that neither needs a proof about aliasing.
//
// `op(x, y)` returns the new output sample from the input sample x and the current output
// sample y.
namespace DQBlockLoop {

template <class Op>
inline void Apart(const float* __restrict in, float* __restrict out, Op op) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = op(in[i], out[i]);
}

template <class Op>
inline void InPlace(float* x, Op op) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) x[i] = op(x[i], x[i]);
}

}  // namespace DQBlockLoop

template <class Op>
inline void DQForEachSample(const DQSignal& in, DQSignal& out, Op op) noexcept
{
    if (&in == &out)
        DQBlockLoop::InPlace(out.Samples(), op);
    else
        DQBlockLoop::Apart(in.Samples(), out.Samples(), op);
}
