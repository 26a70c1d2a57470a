#pragma once

#include <cmath>
#include <cstdint>

#include "DQSignal.h"

// The song-clock ticks that fall inside one block, for every processor stepped by the clock
// (sequencers, loop players, onset schedulers). Taken once at the top of the block from the
// context's position and samples per tick: the first tick is T = ceil(position), at sample offset
// (T - position) x samples per tick, and each further tick follows samples per tick later. A tick
// that lies a rounding hair (kRoundingHair) before a whole sample falls on that sample, so a tick
// a hair before the block's start is the block's first, on its sample 0.
//
// Ticks are 64-bit integers, so a position that has run for years still counts exactly; step
// indices come from Wrap, which never gives a negative index for a negative tick. A samples-per-
// tick that is not finite or below kMinSamplesPerTick, or a position that is not finite or beyond
// kMaxPosition, has no ticks: the block renders whole and nothing is triggered (instead of a loop
// that never ends or an index taken from an undefined conversion).
//
// No state, no allocation: any thread, usually the audio thread inside Process.
class DQClockTicks {
public:
    // At most one tick per sample (a tempo of about 110,000 beats per minute).
    static constexpr double kMinSamplesPerTick = 1.0;
    // Positions whose ceiling still converts exactly to a 64-bit tick.
    static constexpr double kMaxPosition = 4.0e18;
    // A tick less than this many samples before a whole sample falls on that sample. The position
    // carries a few roundings (of the tick length, of the position itself: about 1e-9 samples at a
    // position of 10000 ticks), and a tick that falls exactly on a sample must not come a sample
    // early, or in the block before, because of the last bits of a position.
    static constexpr double kRoundingHair = 1e-6;

    DQClockTicks(double position, double samplesPerTick) noexcept
    {
        if (std::isfinite(position) && std::fabs(position) <= kMaxPosition) {
            double t = std::ceil(position);
            if (std::isfinite(samplesPerTick) && samplesPerTick >= kMinSamplesPerTick) {
                step = samplesPerTick;
                firstOffset = (t - position) * samplesPerTick;
                // The tick before, a rounding hair before the block's start, is the block's first.
                if ((t - 1.0 - position) * samplesPerTick > -kRoundingHair) {
                    t -= 1.0;
                    firstOffset = 0.0;
                }
                ticking = true;
            }
            first = static_cast<int64_t>(t);
        }
    }

    // Whether ticks fall on the block's timeline at all.
    bool IsTicking() const noexcept { return ticking; }
    // T = ceil(position) (or the tick before, a hair before the block); 0 when the position is
    // unusable.
    int64_t FirstTick() const noexcept { return first; }
    // Sample offset of the first tick from the block's start (may be beyond the block).
    double FirstOffset() const noexcept { return OnWholeSample(firstOffset); }

    // Walks the block: render(from, to) for the stretch of samples before each tick, with
    // to = trunc(tick offset) (an empty stretch when two ticks share a sample or a tick falls on
    // the stretch's first sample), then tick(t); last render(from, DQBlockSize) for the rest.
    // A tick on sample 0 is applied before any sample is rendered.
    template <class Render, class Tick>
    void Run(Render&& render, Tick&& tick) const noexcept
    {
        uint32_t done = 0;
        if (ticking) {
            int64_t t = first;
            for (double k = 0.0;; k += 1.0) {
                const double offset = OnWholeSample(firstOffset + k * step);
                if (!(offset < DQBlockSize)) break;
                const uint32_t end = static_cast<uint32_t>(offset);
                render(done, end);
                done = end;
                tick(t);
                ++t;
            }
        }
        render(done, DQBlockSize);
    }

    // t modulo period in 0 .. period - 1, also for a negative t. period > 0.
    static constexpr int64_t Wrap(int64_t t, int64_t period) noexcept
    {
        const int64_t r = t % period;
        return r < 0 ? r + period : r;
    }

private:
    // The offset, moved up to the next whole sample when it lies a rounding hair before it.
    static double OnWholeSample(double offset) noexcept
    {
        const double whole = std::ceil(offset);
        return whole - offset < kRoundingHair ? whole : offset;
    }

    int64_t first = 0;         // ticks
    double firstOffset = 0.0;  // samples from the block's start to the first tick, as computed
    double step = 0.0;         // samples per tick
    bool ticking = false;
};
