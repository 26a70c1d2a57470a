#pragma once

#include <cmath>
#include <cstdint>

#include "DQSignal.h"

// The song-clock ticks that fall inside one block, for every processor stepped by the clock
// (sequencers, loop players, onset schedulers). Taken once at the top of the block from the
// context's position and samples per tick: the first tick is T = ceil(position), at sample offset
// (T - position) x samples per tick, and each further tick follows samples per tick later.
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

    DQClockTicks(double position, double samplesPerTick) noexcept
    {
        if (std::isfinite(position) && std::fabs(position) <= kMaxPosition) {
            const double t = std::ceil(position);
            first = static_cast<int64_t>(t);
            if (std::isfinite(samplesPerTick) && samplesPerTick >= kMinSamplesPerTick) {
                step = samplesPerTick;
                firstOffset = (t - position) * samplesPerTick;
                ticking = true;
            }
        }
    }

    // Whether ticks fall on the block's timeline at all.
    bool IsTicking() const noexcept { return ticking; }
    // T = ceil(position); 0 when the position is unusable.
    int64_t FirstTick() const noexcept { return first; }
    // Sample offset of the first tick from the block's start (may be beyond the block).
    double FirstOffset() const noexcept { return firstOffset; }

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
            for (double offset = firstOffset; offset < DQBlockSize; offset += step) {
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
    int64_t first = 0;         // ticks
    double firstOffset = 0.0;  // samples from the block's start to the first tick
    double step = 0.0;         // samples per tick
    bool ticking = false;
};
