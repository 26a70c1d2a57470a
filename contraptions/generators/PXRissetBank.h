#pragma once

#include <cstdint>

#include "DQBlockHelpers.h"

// The voices of a Risset chain run side by side, one lane each, up to eight to a group: each voice's
// recursion (a filter's or an oscillator's) is a serial chain from one sample to the next, so a
// voice alone runs at the latency of its arithmetic; independent chains in one loop run at the
// processor's throughput instead. Each lane computes exactly what the voice's own block routine
// computes; the sum over a group's voices is taken in double, pairwise, and rounded to float once
// per sample and group (one voice alone gives exactly its own block routine's output). A group
// of up to four voices runs on four lanes, so that a remainder costs half a full group.
// Vectors are passed by reference: the calling convention for vectors by value differs with and
// without AVX.
namespace rissetbank {

inline constexpr int kMostLanes = 8;

// The vector types of a group (the size of a vector type cannot depend on a template argument).
template <int Lanes>
struct VectorTypes;
template <>
struct VectorTypes<4> {
    typedef float Floats __attribute__((vector_size(4 * sizeof(float))));
    typedef double Doubles __attribute__((vector_size(4 * sizeof(double))));
};
template <>
struct VectorTypes<8> {
    typedef float Floats __attribute__((vector_size(8 * sizeof(float))));
    typedef double Doubles __attribute__((vector_size(8 * sizeof(double))));
};

template <int Lanes>
struct Vectors {
    using Floats = typename VectorTypes<Lanes>::Floats;
    using Doubles = typename VectorTypes<Lanes>::Doubles;

    // The sum of the lanes, pairwise (lanes past a group's voices hold 0).
    [[gnu::always_inline]] static double Sum(const Doubles& t) noexcept
    {
        typedef double D4 __attribute__((vector_size(4 * sizeof(double))));
        typedef double D2 __attribute__((vector_size(2 * sizeof(double))));
        D4 b;
        if constexpr (Lanes == 8)
            b = __builtin_shufflevector(t, t, 0, 1, 2, 3) + __builtin_shufflevector(t, t, 4, 5, 6, 7);
        else
            b = t;
        const D2 c = __builtin_shufflevector(b, b, 0, 1) + __builtin_shufflevector(b, b, 2, 3);
        return c[0] + c[1];
    }

    // The gain ramps of a group: lanes past the group's voices stay at 0. A ramp runs a whole block
    // once given a target (DQVInterp::SetTarget sets steps to DQBlockSize); Load tells whether every
    // ramp of the group either runs the whole block or rests, which the group loop relies on.
    struct Ramps {
        Doubles value{};      // per lane
        Doubles increment{};  // per lane, 0 for a ramp at rest

        bool Load(DQVInterp* const* ramps, int n) noexcept
        {
            for (int k = 0; k < n; ++k) {
                const DQVInterp& g = *ramps[k];
                if (g.steps > 0 && g.steps < static_cast<int32_t>(DQBlockSize)) return false;
                value[k] = g.value;
                increment[k] = g.steps > 0 ? g.increment : 0.0;
            }
            return true;
        }
        // After the block: each ramp as DQBlockSize steps of its own would leave it.
        void Store(DQVInterp* const* ramps, int n) const noexcept
        {
            for (int k = 0; k < n; ++k) {
                DQVInterp& g = *ramps[k];
                g.value = value[k];
                if (g.steps > 0) g.steps -= static_cast<int32_t>(DQBlockSize);
            }
        }
    };
};

// The voices of the next group when `left` voices are left (0 for none): eight lanes' worth while
// more than four are left, then the rest on four lanes.
constexpr int GroupSize(int left) noexcept { return left > 4 ? (left < kMostLanes ? left : kMostLanes) : (left > 0 ? left : 0); }

// Runs `group(voices + k, count)` over the voices in groups, eight at a time, the last one or
// two groups of up to four on four lanes; `group` is called with the lane count as a template
// argument: group.template operator()<Lanes>(first, count, isFirstGroup).
template <class Voice, class Group>
void ForEachGroup(Voice* const* voices, int n, Group&& group) noexcept
{
    for (int k = 0; k < n;) {
        const int count = GroupSize(n - k);
        if (count > 4)
            group.template operator()<8>(voices + k, count, k == 0);
        else
            group.template operator()<4>(voices + k, count, k == 0);
        k += count;
    }
}

}  // namespace rissetbank
