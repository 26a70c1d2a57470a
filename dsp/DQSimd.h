#pragma once

#include <cstdint>

#include "DQSignal.h"

// Vector types and helpers for the block loops of the signal library.
//
// The block loops are written with the compiler's generic vector types, so they are vectorised in
// every build type (debug and sanitizer builds included) instead of depending on the optimiser's
// cost model, which at -O2 leaves loops over possibly overlapping blocks scalar. Every element is
// still computed by the same IEEE operations in the same order as a plain scalar loop would (no
// fused multiply-add: the build passes -ffp-contract=off), so results are bit-identical to it.
//
// A loop function marked DQ_MULTIVERSION is compiled twice, for SSE2 (every x86-64) and for AVX2;
// the dynamic loader picks the AVX2 copy once, at load time, on a CPU that has it. The build checks
// (scripts/check-vectorised.sh, run after the library is built) that the functions listed in
// dsp/VectorisedLoops.txt still hold packed arithmetic in each copy.
//
// The helpers below pass 32- and 64-byte vectors by value: they are always inlined, so the calling
// convention for such vectors (which differs with and without AVX, hence -Wno-psabi in the build)
// never applies. They are always inlined, also without optimisation, so that the packed arithmetic
// sits in each copy of the loop function itself (and is compiled for that copy's instruction set).
// Loads and stores go through unaligned, aliasing vector types: a block's two arguments may be the
// same signal (each vector is loaded before the one it produces is stored, so an element is always
// computed from the old values at its own index), and callers may pass buffers with any alignment.

// Clang builds (the fuzz targets) take the baseline copy only: clang refuses to inline the
// baseline helpers below into an AVX2 copy of a loop.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(TESSIVOX_NO_MULTIVERSION)
#define DQ_MULTIVERSION __attribute__((target_clones("avx2", "default")))
#else
#define DQ_MULTIVERSION
#endif

namespace dqsimd {

// Eight floats, eight doubles, eight 32-bit integers: one AVX2 register of floats (two SSE2
// registers in the baseline copy).
inline constexpr uint32_t kLanes = 8;
typedef float Floats __attribute__((vector_size(32)));
typedef double Doubles __attribute__((vector_size(64)));
typedef int32_t Ints __attribute__((vector_size(32)));
typedef uint32_t Uints __attribute__((vector_size(32)));

typedef float FloatsU __attribute__((vector_size(32), aligned(4), may_alias));
typedef uint32_t UintsU __attribute__((vector_size(32), aligned(4), may_alias));

static_assert(DQBlockSize % kLanes == 0, "block loops step whole vectors");

[[gnu::always_inline]] inline Floats Load(const float* p) noexcept { return *reinterpret_cast<const FloatsU*>(p); }
[[gnu::always_inline]] inline void Store(float* p, Floats v) noexcept { *reinterpret_cast<FloatsU*>(p) = v; }
[[gnu::always_inline]] inline Doubles Widen(Floats v) noexcept { return __builtin_convertvector(v, Doubles); }
[[gnu::always_inline]] inline Floats Narrow(Doubles v) noexcept { return __builtin_convertvector(v, Floats); }
// A scalar in every lane (written out: adding it to zeros would turn -0.0 into +0.0).
[[gnu::always_inline]] inline Floats Splat(float v) noexcept { return Floats{v, v, v, v, v, v, v, v}; }
[[gnu::always_inline]] inline Doubles Splat(double v) noexcept { return Doubles{v, v, v, v, v, v, v, v}; }

}  // namespace dqsimd
