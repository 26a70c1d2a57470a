#pragma once

#include <atomic>
#include <cstdint>

// The clock the audio layer keeps time with: the pace of the null devices, the wave stream's play
// times and load, and the engine's millisecond stamps (KWMilliseconds). It is the monotonic system
// clock, unless a test takes it over: a manual clock stands still until the test advances it
// (KWNullAudio::Advance), so that what runs on the null devices runs the same on every machine.
// Switching back to the system clock goes on from the manual clock's time, so the clock never
// steps back.
//
// Any thread; Now never blocks. The program never leaves the system clock.
class KWAudioClock {
public:
    // Nanoseconds on the clock.
    static int64_t Now() noexcept;

    // Takes the clock over (true) or gives it back to the system clock (false). Tests.
    static void SetManual(bool manual) noexcept;
    static bool IsManual() noexcept;
    // Moves a manual clock forward by `nanoseconds` and wakes its waiters; nothing on the system clock.
    static void Advance(int64_t nanoseconds) noexcept;

    // Waits until the clock reaches `time`; false as soon as `abort` is set instead. Every wait
    // inside is bounded (20 ms) so that `abort` is seen promptly.
    static bool WaitUntil(int64_t time, const std::atomic<bool>& abort) noexcept;

    // The duration of `frames` frames at `rate` frames per second, in nanoseconds (truncated).
    static constexpr int64_t FrameTime(uint64_t frames, int rate) noexcept
    {
        return static_cast<int64_t>(frames / static_cast<uint64_t>(rate) * 1000000000u +
                                    frames % static_cast<uint64_t>(rate) * 1000000000u / static_cast<uint64_t>(rate));
    }
};
