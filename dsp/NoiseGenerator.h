#pragma once

#include <cstdint>
#include <ctime>

#include "DQSignal.h"

// k steps of the generator's recurrence composed into one: seed(n + k) = multiplier x seed(n) +
// increment (mod 2^32).
struct NoiseGeneratorJump {
    uint32_t multiplier;
    uint32_t increment;
};
constexpr NoiseGeneratorJump NoiseGeneratorJumpAhead(uint32_t k) noexcept
{
    NoiseGeneratorJump j{1u, 0u};
    for (uint32_t n = 0; n < k; ++n) j = {j.multiplier * 1103515245u, j.increment * 1103515245u + 12345u};
    return j;
}

// Uniform random values from a 32-bit linear congruential generator: seed = seed * 1103515245 +
// 12345 (mod 2^32), 15 bits of each state (bits 16..30, taken before the update) scaled into
// [offset, offset + scale). Used for white noise, anti-denormal noise and the random parameter
// ranges of the granular effects (one generator per parameter, offset = low end, scale = width).
struct NoiseGenerator {
    uint32_t seed = 0;       // generator state
    double offset = 0.0;     // lowest value
    double scale = 1.0;      // width of the range
    uint32_t startSeed = 0;  // the state it was seeded with, to which Restart returns

    NoiseGenerator() = default;
    NoiseGenerator(uint32_t seed_, double offset_, double scale_) noexcept
        : seed(seed_), offset(offset_), scale(scale_), startSeed(seed_)
    {
    }

    // A new seed, which Restart also returns to.
    void Seed(uint32_t s) noexcept { seed = startSeed = s; }
    // Back to the seed it was given: the same values are drawn again, as after its making (an
    // owner's reset, so that every export draws alike).
    void Restart() noexcept { seed = startSeed; }

    // The 15 random bits of the current state, then the state advances.
    uint32_t NextBits() noexcept
    {
        const uint32_t r = (seed >> 16) & 0x7fffu;
        seed = seed * 1103515245u + 12345u;
        return r;
    }

    // One value of a random parameter: bits x 3.0517578e-05 x scale + offset.
    double Draw() noexcept { return NextBits() * 3.0517578e-05 * scale + offset; }

    // One sample of noise: bits x (1 / 32768) x scale + offset, the value Process gives at its place.
    float Next() noexcept { return static_cast<float>(NextBits() * (1.0 / 32768.0) * scale + offset); }

    // One block of noise into `out` (overwritten): bits x (1 / 32768) x scale + offset per sample.
    // Runs eight generators' steps apart at once (the generator jumped ahead, exactly).
    void Process(DQSignal& out) noexcept;
    // The same values added to `out`: out[i] = float(double(out[i]) + value).
    void AddTo(DQSignal& out) noexcept;

    // Moves the state on by one block of values in one step, as DQBlockSize calls of NextBits
    // would (an owner that takes two blocks from one generator in one loop reads the second block
    // from a copy that skipped the first).
    void SkipBlock() noexcept { seed = seed * kBlockJump.multiplier + kBlockJump.increment; }

    // The range [low, high) of a random parameter, as a range property holds it.
    void SetRange(double low, double high) noexcept
    {
        offset = low;
        scale = high - low;
    }

    // A range of intervals given in milliseconds, drawn in samples.
    void SetRangeMilliseconds(double lowMs, double highMs) noexcept
    {
        offset = 0.001 * DQSampleRate * lowMs;
        scale = 0.001 * DQSampleRate * highMs - offset;
    }

    // The anti-denormal noise floor most effects add to their input: seeded with TimeSeed, values
    // uniform in [-3.0517578125e-08, +3.0517578125e-08).
    static NoiseGenerator NoiseFloor() noexcept { return {TimeSeed(), -3.0517578125e-08, 6.103515625e-08}; }

    // The usual seed: (calendar time in whole seconds AND 0x7fff) shifted left by 16. Every
    // generator built in one go from it starts from the same state.
    static uint32_t TimeSeed() noexcept;

    // The calendar clock TimeSeed reads; tests may replace it.
    static std::time_t (*SeedClock)();

private:
    static constexpr NoiseGeneratorJump kBlockJump = NoiseGeneratorJumpAhead(DQBlockSize);
};
