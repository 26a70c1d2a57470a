#include "KWNullAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "KWQueuedAudioDevice.h"

namespace {

struct Hooks {
    std::mutex mutex;  // held while a hook is replaced or called
    KWNullAudio::OutputMonitor monitor;
    KWNullAudio::InputSource source;
    std::atomic<bool> stalled{false};
    std::atomic<int> outputQueueFailure{0};
    std::atomic<int> inputQueueFailure{0};
};

Hooks& TheHooks()
{
    static Hooks hooks;
    return hooks;
}

using Clock = std::chrono::steady_clock;

class NullAudioDevice final : public KWQueuedAudioDevice {
public:
    NullAudioDevice(KWAudioDirection direction, int channels, DoneCallback callback, void* context)
        : KWQueuedAudioDevice(direction, channels, callback, context)
    {
        StartWorker();
    }
    ~NullAudioDevice() override { Close(); }

    int Queue(KWAudioBuffer& buffer) override
    {
        Hooks& h = TheHooks();
        const int failure = direction == KWAudioDirection::Output ? h.outputQueueFailure.load() : h.inputQueueFailure.load();
        if (failure != 0) return failure;
        return KWQueuedAudioDevice::Queue(buffer);
    }

private:
    void Transfer(KWAudioBuffer& buffer, const std::atomic<bool>& abort) noexcept override
    {
        // The device's clock: a device that ran out of buffers plays (or records) silence for the
        // gap and resumes now; small lateness of this thread's wake-ups is absorbed.
        const Clock::time_point now = Clock::now();
        if (!clockRunning || now - next > std::chrono::milliseconds(10)) next = now;
        clockRunning = true;
        const auto length = std::chrono::nanoseconds(static_cast<int64_t>(buffer.frames) * 1000000000 / KWAudioSampleRate);
        const Clock::time_point end = next + length;
        if (!SleepUntil(end, abort)) return;

        Hooks& h = TheHooks();
        if (direction == KWAudioDirection::Output) {
            while (h.stalled.load()) {
                if (abort.load()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::lock_guard guard(h.mutex);
            if (h.monitor) h.monitor(buffer.data, buffer.frames, channels);
        } else {
            std::lock_guard guard(h.mutex);
            if (h.source)
                h.source(buffer.data, buffer.frames, channels);
            else
                std::memset(buffer.data, 0, sizeof(int16_t) * buffer.frames * static_cast<size_t>(channels));
        }
        next = end;
    }

    void DeviceReset() noexcept override { clockRunning = false; }

    // False when `abort` was raised first.
    static bool SleepUntil(Clock::time_point end, const std::atomic<bool>& abort) noexcept
    {
        for (;;) {
            if (abort.load()) return false;
            const Clock::time_point now = Clock::now();
            if (now >= end) return true;
            std::this_thread::sleep_until(std::min(end, now + std::chrono::milliseconds(20)));
        }
    }

    bool clockRunning = false;  // `next` is set; worker thread, or Reset with the worker idle
    Clock::time_point next;     // when the next buffer starts
};

}  // namespace

void KWNullAudio::SetOutputMonitor(OutputMonitor monitor)
{
    std::lock_guard guard(TheHooks().mutex);
    TheHooks().monitor = std::move(monitor);
}

void KWNullAudio::SetInputSource(InputSource source)
{
    std::lock_guard guard(TheHooks().mutex);
    TheHooks().source = std::move(source);
}

void KWNullAudio::SetStalled(bool stalled) { TheHooks().stalled = stalled; }

void KWNullAudio::SetQueueFailure(KWAudioDirection direction, int error)
{
    (direction == KWAudioDirection::Output ? TheHooks().outputQueueFailure : TheHooks().inputQueueFailure) = error;
}

void KWNullAudio::ResetHooks()
{
    SetOutputMonitor(nullptr);
    SetInputSource(nullptr);
    SetStalled(false);
    SetQueueFailure(KWAudioDirection::Output, 0);
    SetQueueFailure(KWAudioDirection::Input, 0);
}

KWAudioDeviceInfo KWNullAudio::Info()
{
    KWAudioDeviceInfo info;
    info.name = DeviceName;
    info.channels = 2;
    info.isNull = true;
    return info;
}

std::unique_ptr<KWAudioDevice> KWNullAudio::Open(KWAudioDirection direction, int channels,
                                                 KWAudioDevice::DoneCallback callback, void* context)
{
    return std::make_unique<NullAudioDevice>(direction, channels, callback, context);
}
