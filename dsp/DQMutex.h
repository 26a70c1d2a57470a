#pragma once

#include <mutex>

// The graph lock: recursive for the thread that holds it, released by as many unlocks.
class DQMutex {
public:
    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }
    // BasicLockable, so std::lock_guard / std::unique_lock work on it.
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    bool try_lock() { return mutex.try_lock(); }

private:
    std::recursive_mutex mutex;
};
