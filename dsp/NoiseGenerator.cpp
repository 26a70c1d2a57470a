#include "NoiseGenerator.h"

#include "DQSimd.h"

namespace {

// Multiplier and increment that advance the generator by k steps at once:
// seed(n + k) = multiplier * seed(n) + increment (mod 2^32).
struct Jump {
    uint32_t multiplier;
    uint32_t increment;
};

constexpr Jump JumpAhead(uint32_t k) noexcept
{
    Jump j{1u, 0u};
    for (uint32_t n = 0; n < k; ++n) j = {j.multiplier * 1103515245u, j.increment * 1103515245u + 12345u};
    return j;
}

}  // namespace

std::time_t (*NoiseGenerator::SeedClock)() = [] { return std::time(nullptr); };

uint32_t NoiseGenerator::TimeSeed() noexcept
{
    return (static_cast<uint32_t>(SeedClock()) & 0x7fffu) << 16;
}

namespace {

// One block of the generator's values v into y: y[i] = v, or y[i] = y[i] + v (in double) when kAdd.
// Lane k holds the seed k steps ahead; every vector step moves each lane eight steps on.
template <bool kAdd>
[[gnu::always_inline]] inline void RunBlock(NoiseGenerator& g, float* y) noexcept
{
    using namespace dqsimd;
    static_assert(kLanes == 8, "one lane per step of eight");
    constexpr Jump j1 = JumpAhead(1), j2 = JumpAhead(2), j3 = JumpAhead(3), j4 = JumpAhead(4), j5 = JumpAhead(5),
                   j6 = JumpAhead(6), j7 = JumpAhead(7), j8 = JumpAhead(8);
    const Uints multiplier = {1u, j1.multiplier, j2.multiplier, j3.multiplier,
                              j4.multiplier, j5.multiplier, j6.multiplier, j7.multiplier};
    const Uints increment = {0u, j1.increment, j2.increment, j3.increment,
                             j4.increment, j5.increment, j6.increment, j7.increment};
    const uint32_t seed = g.seed;
    Uints lanes = Uints{seed, seed, seed, seed, seed, seed, seed, seed} * multiplier + increment;
    const Doubles unit = Splat(1.0 / 32768.0);
    const Doubles scale = Splat(g.scale);
    const Doubles offset = Splat(g.offset);
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) {
        const Ints bits = reinterpret_cast<Ints>((lanes >> 16) & 0x7fffu);
        const Doubles v = __builtin_convertvector(bits, Doubles) * unit * scale + offset;
        if constexpr (kAdd)
            Store(y + i, Narrow(Widen(Load(y + i)) + v));
        else
            Store(y + i, Narrow(v));
        lanes = lanes * j8.multiplier + j8.increment;
    }
    g.seed = lanes[0];
}

}  // namespace

DQ_MULTIVERSION void NoiseGenerator::Process(DQSignal& out) noexcept { RunBlock<false>(*this, out.Samples()); }

DQ_MULTIVERSION void NoiseGenerator::AddTo(DQSignal& out) noexcept { RunBlock<true>(*this, out.Samples()); }
