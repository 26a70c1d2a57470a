/*
 * Supplies the time-based seed and the block routines of the generator. RunBlock computes eight
 * consecutive states at once: lane k starts k steps ahead of the seed, and each pass writes eight
 * values and jumps every lane eight steps on. Each value is formed in double in the same order as
 * in Next before being narrowed to float.
 */
#include "NoiseGenerator.h"

#include "DQSimd.h"

std::time_t (*NoiseGenerator::SeedClock)() = [] { return std::time(nullptr); };

uint32_t NoiseGenerator::TimeSeed() noexcept
{
    // For example, a clock at 0x12345 keeps 0x2345 and gives 0x23450000.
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
    constexpr NoiseGeneratorJump j1 = NoiseGeneratorJumpAhead(1), j2 = NoiseGeneratorJumpAhead(2),
                                 j3 = NoiseGeneratorJumpAhead(3), j4 = NoiseGeneratorJumpAhead(4),
                                 j5 = NoiseGeneratorJumpAhead(5), j6 = NoiseGeneratorJumpAhead(6),
                                 j7 = NoiseGeneratorJumpAhead(7), j8 = NoiseGeneratorJumpAhead(8);
    // Lane 0 gets multiplier 1 and increment 0, so it holds the current seed itself.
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
        // The mask keeps 15 bits, so the signed reinterpretation is exact; as in NextBits, the
        // bits come from the state before it steps.
        const Ints bits = reinterpret_cast<Ints>((lanes >> 16) & 0x7fffu);
        const Doubles v = __builtin_convertvector(bits, Doubles) * unit * scale + offset;
        if constexpr (kAdd)
            Store(y + i, Narrow(Widen(Load(y + i)) + v));
        else
            Store(y + i, Narrow(v));
        lanes = lanes * j8.multiplier + j8.increment;
    }
    // Lane 0 has moved eight steps per pass, so this is the state just after the last value
    // written.
    g.seed = lanes[0];
}

}  // namespace

DQ_MULTIVERSION void NoiseGenerator::Process(DQSignal& out) noexcept { RunBlock<false>(*this, out.Samples()); }

DQ_MULTIVERSION void NoiseGenerator::AddTo(DQSignal& out) noexcept { RunBlock<true>(*this, out.Samples()); }
