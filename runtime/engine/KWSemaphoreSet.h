#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Eight counting semaphores that can be waited for together: WaitAll takes one count from each of
// the first n semaphores at once, only when all of them have one. Counts are capped at MaxCount;
// releases beyond the cap are dropped. Any thread.
class KWSemaphoreSet {
public:
    static constexpr int Size = 8;
    static constexpr int MaxCount = 32;

    void Release(int index, int amount = 1) noexcept
    {
        {
            std::lock_guard guard(mutex);
            int& c = counts[static_cast<size_t>(index)];
            c = c + amount > MaxCount ? MaxCount : c + amount;
        }
        changed.notify_all();
    }

    // Every one of the first n semaphores released by `amount`.
    void ReleaseAll(int n, int amount) noexcept
    {
        for (int i = 0; i < n; ++i) Release(i, amount);
    }

    // Takes one count from each of the first n semaphores when all have one; false on time-out.
    // With n = 0 it only waits for the time-out.
    bool WaitAll(int n, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        ++waiters;
        idle.notify_all();
        const bool got = changed.wait_for(lock, timeout, [&] { return n > 0 && AllSignalled(n); });
        --waiters;
        if (got) Take(n);
        return got;
    }

    // For tests that play the devices by hand: waits until a thread waits in WaitAll(n) with
    // nothing to take, or `stopped` holds (the waiter has left for good; Poke after it changes),
    // for at most `limit`; whether it happened.
    bool WaitUntilIdle(int n, std::chrono::milliseconds limit, const std::function<bool()>& stopped)
    {
        std::unique_lock lock(mutex);
        return idle.wait_for(lock, limit, [&] { return stopped() || (waiters > 0 && !(n > 0 && AllSignalled(n))); });
    }
    // Wakes WaitUntilIdle to look at its `stopped` again.
    void Poke() noexcept
    {
        { std::lock_guard guard(mutex); }
        idle.notify_all();
    }

    // WaitAll without waiting.
    bool TryAll(int n) noexcept
    {
        std::lock_guard guard(mutex);
        if (n <= 0 || !AllSignalled(n)) return false;
        Take(n);
        return true;
    }

    // Drops every pending count of semaphore `index`.
    void Clear(int index) noexcept
    {
        std::lock_guard guard(mutex);
        counts[static_cast<size_t>(index)] = 0;
    }

    void ClearAll() noexcept
    {
        for (int i = 0; i < Size; ++i) Clear(i);
    }

private:
    bool AllSignalled(int n) const noexcept
    {
        for (int i = 0; i < n; ++i)
            if (counts[static_cast<size_t>(i)] == 0) return false;
        return true;
    }
    void Take(int n) noexcept
    {
        for (int i = 0; i < n; ++i) --counts[static_cast<size_t>(i)];
    }

    std::mutex mutex;
    std::condition_variable changed;  // a count was released
    std::condition_variable idle;     // a waiter began to wait, or Poke
    std::array<int, Size> counts{};
    int waiters = 0;                  // threads inside WaitAll
};
