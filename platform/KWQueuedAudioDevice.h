#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "KWAudioDevice.h"

// The part every device shares: a queue of buffers and a worker thread that moves them through
// the device one by one in queue order, then marks each done and calls the owner back.
// Subclasses move the samples (Transfer) and start the worker when their device is ready.
class KWQueuedAudioDevice : public KWAudioDevice {
public:
    int Pause() override;
    int Start() override;
    int Queue(KWAudioBuffer& buffer) override;
    int Reset() override;
    int Close() override;
    int RunError() const noexcept override { return runError.load(); }
    uint64_t XrunCount() const noexcept override { return xruns.load(); }

protected:
    KWQueuedAudioDevice(KWAudioDirection direction, int channels, DoneCallback callback, void* context);
    ~KWQueuedAudioDevice() override;

    // Starts the worker (at time-critical priority when the system allows it). Subclass constructor.
    void StartWorker();

    // Worker thread: plays or records one buffer and returns when it is complete, or early, with
    // the buffer incomplete, once `abort` is set. Every wait inside is bounded (tens of ms) so
    // that `abort` is seen promptly.
    virtual void Transfer(KWAudioBuffer& buffer, const std::atomic<bool>& abort) noexcept = 0;
    // Called with the worker idle: Reset's device work (drop what the device holds).
    virtual void DeviceReset() noexcept {}
    // Called after the worker has ended: let the device play out (bounded), release it.
    virtual int DeviceClose() noexcept { return 0; }

    // Remembers the first run-time error.
    void SetRunError(int error) noexcept
    {
        int expected = 0;
        runError.compare_exchange_strong(expected, error);
    }
    bool Running() const noexcept { return running; }
    // Counts a time the device ran out of sound. Worker thread.
    void CountXrun() noexcept { xruns.fetch_add(1); }

    const KWAudioDirection direction;
    const int channels;

private:
    void WorkerMain() noexcept;
    // Hands back every queued buffer; the worker must be idle. Caller holds `mutex` through `lock`.
    void ReturnAll(std::unique_lock<std::mutex>& lock);

    DoneCallback callback;
    void* context;
    std::mutex mutex;                // guards the queue and the flags below
    std::condition_variable wake;    // queue or flags changed
    std::array<KWAudioBuffer*, QueueCapacity> ring{};
    size_t head = 0;                 // oldest queued buffer
    size_t count = 0;                // buffers queued
    bool running;                    // output: not paused; input: started
    bool stop = false;               // the worker must end
    bool busy = false;               // the worker is inside Transfer
    bool closed = false;
    std::atomic<bool> abort{false};  // Transfer must return now
    std::atomic<int> runError{0};
    std::atomic<uint64_t> xruns{0};
    std::thread worker;
};
