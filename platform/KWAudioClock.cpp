/*
 * Keeps one process-wide clock state: a system clock read as steady time plus an offset, or a
 * manual clock frozen at a stored time. Switching modes under the mutex converts one form into the
 * other, so Now stays continuous. Moves of a manual clock notify waiters, which WaitUntil blocks
 * on in bounded slices; on the system clock it sleeps instead.
 */
#include "KWAudioClock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int64_t kSlice = 20'000'000;  // ns: the longest wait between looks at `abort`

struct State {
    std::atomic<bool> manual{false};
    std::atomic<int64_t> offset{0};  // system clock: Now = steady clock + offset
    std::atomic<int64_t> frozen{0};  // manual clock: Now
    std::mutex mutex;                // held while a manual clock moves
    std::condition_variable moved;
};

State& TheState()
{
    static State state;
    return state;
}

int64_t SteadyNow() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

}  // namespace

int64_t KWAudioClock::Now() noexcept
{
    State& s = TheState();
    if (s.manual.load()) return s.frozen.load();
    return SteadyNow() + s.offset.load(std::memory_order_relaxed);
}

bool KWAudioClock::IsManual() noexcept { return TheState().manual.load(); }

void KWAudioClock::SetManual(bool manual) noexcept
{
    State& s = TheState();
    {
        std::lock_guard guard(s.mutex);
        if (manual == s.manual.load()) return;
        if (manual) {
            // Freezes at the current system-clock time; for example, steady 5 s with offset 2 s
            // freezes at 7 s.
            s.frozen = SteadyNow() + s.offset.load();
        } else {
            // The offset is chosen so Now goes on from the frozen value: frozen at 7 s with steady
            // time 6 s gives offset 1 s.
            s.offset = s.frozen.load() - SteadyNow();
        }
        s.manual = manual;
    }
    s.moved.notify_all();
}

void KWAudioClock::Advance(int64_t nanoseconds) noexcept
{
    State& s = TheState();
    // A zero or negative step is ignored, so a manual clock never goes back.
    if (nanoseconds <= 0) return;
    {
        std::lock_guard guard(s.mutex);
        if (!s.manual.load()) return;
        s.frozen = s.frozen.load() + nanoseconds;
    }
    s.moved.notify_all();
}

bool KWAudioClock::WaitUntil(int64_t time, const std::atomic<bool>& abort) noexcept
{
    State& s = TheState();
    for (;;) {
        if (abort.load()) return false;
        const int64_t now = Now();
        if (now >= time) return true;
        if (s.manual.load()) {
            std::unique_lock lock(s.mutex);
            // Wakes on a move, on a switch to the system clock, or on abort, and after 20 ms at
            // the latest; the outer loop then checks again.
            s.moved.wait_for(lock, std::chrono::nanoseconds(kSlice),
                             [&] { return abort.load() || !s.manual.load() || s.frozen.load() >= time; });
        } else {
            // Sleeps for the time left or one slice, whichever is shorter.
            std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(time - now, kSlice)));
        }
    }
}
