#pragma once

#include <pthread.h>

// The lock the audio thread shares with the user-interface thread (the graph lock, and the wave
// stream's lock): recursive for the thread that holds it, released by as many unlocks. It
// inherits priority: while a time-critical thread waits for it, the thread holding it runs at that
// thread's priority, so that a user-interface thread holding it cannot be kept off the processor
// by other programs' work while the audio thread waits.
class DQMutex {
public:
    DQMutex() noexcept;
    ~DQMutex();
    DQMutex(const DQMutex&) = delete;
    DQMutex& operator=(const DQMutex&) = delete;

    void Lock() noexcept { lock(); }
    void Unlock() noexcept { unlock(); }
    // BasicLockable, so std::lock_guard / std::unique_lock work on it.
    void lock() noexcept;
    void unlock() noexcept;
    bool try_lock() noexcept;

private:
    pthread_mutex_t mutex;
};
