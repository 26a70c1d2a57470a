/*
 * Wraps a recursive pthread mutex with priority inheritance; lock and unlock ignore the pthread
 * return codes.
 */
#include "DQMutex.h"

DQMutex::DQMutex() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    // A failed init with PRIO_INHERIT is retried with PRIO_NONE, and the result of the second init
    // is not checked.
    if (pthread_mutex_init(&mutex, &attributes) != 0) {
        // Without priority inheritance (a system that lacks it) the lock still works.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

DQMutex::~DQMutex() { pthread_mutex_destroy(&mutex); }

void DQMutex::lock() noexcept { pthread_mutex_lock(&mutex); }

void DQMutex::unlock() noexcept { pthread_mutex_unlock(&mutex); }

// Succeeds when the lock is free or already held by this thread.
bool DQMutex::try_lock() noexcept { return pthread_mutex_trylock(&mutex) == 0; }
