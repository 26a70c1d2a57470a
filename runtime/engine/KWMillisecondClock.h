#pragma once

#include <cstdint>

#include "KWAudioClock.h"

// The engine's millisecond clock: milliseconds of the audio clock (the monotonic system clock in
// the program), truncated to 32 bits. It wraps about every 49.7 days, so stamps are compared by
// their difference, never by their size. Any thread; never blocks.
inline uint32_t KWMilliseconds() noexcept { return static_cast<uint32_t>(KWAudioClock::Now() / 1000000); }

// True when `stamp` is at or before `now` on the wrapping clock: the two must lie within
// 2^31 ms (about 24.8 days) of each other, which every queued stamp does.
constexpr bool KWMillisecondsReached(uint32_t stamp, uint32_t now) noexcept
{
    return static_cast<int32_t>(now - stamp) >= 0;
}
