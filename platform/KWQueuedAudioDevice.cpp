/*
 * Feeds a fixed ring of caller-owned buffers, oldest first, through a subclass's Transfer on one
 * worker thread, then marks each done and calls the owner's callback outside the lock. One mutex
 * and condition variable coordinate the worker with Pause, Start, Reset and Close: abort makes
 * Transfer return early, busy tells Reset when the worker has left Transfer, and ReturnAll hands
 * unfinished buffers back in queue order. The subclass calls StartWorker once it is built.
 */
#include "KWQueuedAudioDevice.h"

#include <cerrno>
#include <chrono>

#include "KWThreadPriority.h"

KWQueuedAudioDevice::KWQueuedAudioDevice(KWAudioDirection direction_, int channels_, DoneCallback callback_,
                                         void* context_)
    : direction(direction_),
      channels(channels_),
      callback(callback_),
      context(context_),
      running(direction_ == KWAudioDirection::Output)
{
}

KWQueuedAudioDevice::~KWQueuedAudioDevice()
{
    // Subclasses close in their own destructor, while their device still exists; this is a
    // last resort that only ends the worker.
    {
        std::lock_guard guard(mutex);
        stop = true;
        abort = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
}

void KWQueuedAudioDevice::StartWorker()
{
    worker = std::thread([this] { WorkerMain(); });
    KWSetTimeCriticalPriority(worker);
}

int KWQueuedAudioDevice::Pause()
{
    std::lock_guard guard(mutex);
    if (direction == KWAudioDirection::Output) running = false;
    return 0;
}

int KWQueuedAudioDevice::Start()
{
    {
        std::lock_guard guard(mutex);
        running = true;
    }
    wake.notify_all();
    return 0;
}

int KWQueuedAudioDevice::Queue(KWAudioBuffer& buffer)
{
    {
        std::lock_guard guard(mutex);
        if (closed) return EBADF;
        // The ring stores only the pointer, so the buffer must stay alive until it is marked done.
        if (count == ring.size()) return ENOBUFS;
        buffer.done = false;
        ring[(head + count) % ring.size()] = &buffer;
        ++count;
    }
    wake.notify_all();
    return 0;
}

void KWQueuedAudioDevice::ReturnAll(std::unique_lock<std::mutex>& lock)
{
    std::array<KWAudioBuffer*, QueueCapacity> returned{};
    const size_t n = count;
    for (size_t i = 0; i < n; ++i) returned[i] = ring[(head + i) % ring.size()];
    head = 0;
    count = 0;
    // Callbacks run unlocked, so a callback that queues again does not deadlock on this mutex.
    lock.unlock();
    for (size_t i = 0; i < n; ++i) {
        returned[i]->done = true;
        if (callback) callback(context);
    }
    lock.lock();
}

int KWQueuedAudioDevice::Reset()
{
    std::unique_lock lock(mutex);
    abort = true;
    wake.notify_all();
    // Waits until the worker is out of Transfer, so DeviceReset and ReturnAll never touch a buffer
    // in use.
    wake.wait(lock, [this] { return !busy; });
    DeviceReset();
    if (direction == KWAudioDirection::Input) running = false;
    ReturnAll(lock);
    abort = false;
    wake.notify_all();
    return 0;
}

int KWQueuedAudioDevice::Close()
{
    std::unique_lock lock(mutex);
    if (closed) return 0;
    closed = true;
    stop = true;
    abort = true;
    wake.notify_all();
    // Unlocked before the join because the worker needs the mutex to see stop and exit.
    lock.unlock();
    if (worker.joinable()) worker.join();
    lock.lock();
    ReturnAll(lock);
    lock.unlock();
    return DeviceClose();
}

void KWQueuedAudioDevice::WorkerMain() noexcept
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop || (running && count > 0 && !abort); });
        if (stop) break;
        if (!running || count == 0 || abort) continue;
        KWAudioBuffer* buffer = ring[head];
        busy = true;
        lock.unlock();
        Transfer(*buffer, abort);
        lock.lock();
        busy = false;
        // An aborted buffer stays at the head, so ReturnAll hands it back with the rest.
        if (abort) {  // Reset or Close hands the buffer back
            wake.notify_all();
            continue;
        }
        head = (head + 1) % ring.size();
        --count;
        lock.unlock();
        buffer->done = true;
        if (callback) callback(context);
        lock.lock();
    }
    busy = false;
    wake.notify_all();
}
