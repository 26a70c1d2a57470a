/*
 * Moves threads between POSIX real-time FIFO scheduling and normal scheduling; both time-critical
 * entry points share one helper.
 */
#include "KWThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace {

bool AskFifo(pthread_t handle) noexcept
{
    const int low = sched_get_priority_min(SCHED_FIFO);
    const int high = sched_get_priority_max(SCHED_FIFO);
    if (low < 0 || high < 0) return false;
    sched_param param{};
    // The midpoint of the FIFO range; a range of 1 to 99 gives 50.
    param.sched_priority = low + (high - low) / 2;  // above the desktop's audio servers' default clients
    return pthread_setschedparam(handle, SCHED_FIFO, &param) == 0;
}

}  // namespace

bool KWSetTimeCriticalPriority(std::thread& thread) noexcept { return AskFifo(thread.native_handle()); }

bool KWSetTimeCriticalPriority() noexcept { return AskFifo(pthread_self()); }

void KWSetNormalPriority() noexcept
{
    sched_param param{};
    param.sched_priority = 0;
    // The result is ignored: when the change fails the thread keeps its current scheduling.
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}
