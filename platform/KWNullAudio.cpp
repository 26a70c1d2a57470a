#include "KWNullAudio.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "KWAudioClock.h"
#include "KWQueuedAudioDevice.h"

namespace {

class NullAudioDevice;

struct Hooks {
    std::mutex mutex;  // held while a hook is replaced or called
    KWNullAudio::OutputMonitor monitor;
    KWNullAudio::InputSource source;
    std::atomic<bool> stalled{false};
    std::atomic<int> outputQueueFailure{0};
    std::atomic<int> inputQueueFailure{0};
    std::atomic<uint32_t> outputRing{0};  // frames an output device holds before they sound

    // The open devices and their progress, for Advance.
    std::mutex stateMutex;
    std::condition_variable stateChanged;
    std::vector<NullAudioDevice*> devices;
};

Hooks& TheHooks()
{
    static Hooks hooks;
    return hooks;
}

constexpr int64_t kNoWait = -1;

class NullAudioDevice final : public KWQueuedAudioDevice {
public:
    NullAudioDevice(KWAudioDirection direction, int channels, DoneCallback callback, void* context)
        : KWQueuedAudioDevice(direction, channels, &NullAudioDevice::Done, this),
          ownerCallback(callback),
          ownerContext(context),
          started(direction == KWAudioDirection::Output)
    {
        {
            Hooks& h = TheHooks();
            std::lock_guard guard(h.stateMutex);
            h.devices.push_back(this);
        }
        StartWorker();
    }
    ~NullAudioDevice() override
    {
        Close();
        Hooks& h = TheHooks();
        {
            std::lock_guard guard(h.stateMutex);
            std::erase(h.devices, this);
        }
        h.stateChanged.notify_all();
    }

    int Queue(KWAudioBuffer& buffer) override
    {
        Hooks& h = TheHooks();
        const int failure = direction == KWAudioDirection::Output ? h.outputQueueFailure.load() : h.inputQueueFailure.load();
        if (failure != 0) return failure;
        // The time it was queued goes with the buffer, in queue order (the worker takes the
        // buffers in that order), so that the worker's own wake-ups do not count.
        Change([&] {
            ++pending;
            queuedAt[(queuedHead + static_cast<size_t>(pending) - 1) % queuedAt.size()] = KWAudioClock::Now();
        });
        const int r = KWQueuedAudioDevice::Queue(buffer);
        if (r != 0) Change([&] { --pending; });
        return r;
    }
    int Pause() override
    {
        if (direction == KWAudioDirection::Output) Change([&] { started = false; });
        return KWQueuedAudioDevice::Pause();
    }
    int Start() override
    {
        Change([&] { started = true; });
        return KWQueuedAudioDevice::Start();
    }

    // Whether nothing is due at `now`: the device holds no buffer it should have finished by then.
    // Caller holds the state mutex.
    bool Settled(int64_t now) const noexcept { return !started || pending == 0 || waitingUntil > now; }

private:
    // The owner's callback, then the buffer no longer counts as held.
    static void Done(void* context) noexcept
    {
        auto* self = static_cast<NullAudioDevice*>(context);
        if (self->ownerCallback) self->ownerCallback(self->ownerContext);
        self->Change([self] {
            --self->pending;
            self->queuedHead = (self->queuedHead + 1) % self->queuedAt.size();
        });
    }

    // Changes the progress the clock's Advance looks at.
    template <class F>
    void Change(F&& f) noexcept
    {
        Hooks& h = TheHooks();
        {
            std::lock_guard guard(h.stateMutex);
            f();
        }
        h.stateChanged.notify_all();
    }

    void Transfer(KWAudioBuffer& buffer, const std::atomic<bool>& abort) noexcept override
    {
        // The device's clock: a buffer follows the one before without a gap, unless the device had
        // run out of buffers before it was queued, as a card would: then the gap plays (or
        // records) as silence, counts as a run-out, and the buffer starts when it was queued.
        int64_t queued = 0;
        Change([&] { queued = queuedAt[queuedHead]; });
        if (!clockRunning) {
            next = std::max(queued, KWAudioClock::Now());
        } else if (queued > next) {
            CountXrun();
            if (direction == KWAudioDirection::Output) PlaySilence(queued - next);
            next = queued;
        }
        clockRunning = true;
        const int64_t end = next + KWAudioClock::FrameTime(buffer.frames, KWAudioSampleRate);
        Hooks& h = TheHooks();
        // With a ring of its own, an output device is done with a buffer once the buffer fits in it.
        const int64_t handBack =
            direction == KWAudioDirection::Output ? end - KWAudioClock::FrameTime(h.outputRing.load(), KWAudioSampleRate) : end;
        Change([&] { waitingUntil = handBack; });
        const bool reached = KWAudioClock::WaitUntil(handBack, abort);
        if (reached && direction == KWAudioDirection::Output) {
            if (h.stalled.load()) Change([&] { waitingUntil = INT64_MAX; });
            while (h.stalled.load()) {
                if (abort.load()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        Change([&] { waitingUntil = kNoWait; });
        if (!reached || abort.load()) return;

        if (direction == KWAudioDirection::Output) {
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

    // A gap of `nanoseconds` in the output, as the monitor hears it.
    void PlaySilence(int64_t nanoseconds) noexcept
    {
        // At most a minute of it: the monitor is for tests, which never leave a device that long.
        uint64_t frames = static_cast<uint64_t>(std::min(static_cast<double>(nanoseconds) * 1e-9, 60.0) * KWAudioSampleRate);
        Hooks& h = TheHooks();
        std::lock_guard guard(h.mutex);
        if (!h.monitor) return;
        while (frames > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, kSilenceFrames));
            h.monitor(silence.data(), n, channels);
            frames -= n;
        }
    }

    void DeviceReset() noexcept override
    {
        // The clock starts again with the next buffer after the returned ones.
        clockRunning = false;
        if (direction == KWAudioDirection::Input) Change([&] { started = false; });
    }

    static constexpr uint32_t kSilenceFrames = 1024;

    DoneCallback ownerCallback;
    void* ownerContext;
    std::vector<int16_t> silence = std::vector<int16_t>(kSilenceFrames * static_cast<size_t>(channels));
    bool clockRunning = false;  // `next` is set; worker thread, or Reset with the worker idle
    int64_t next = 0;           // when the next buffer starts, on the audio clock (ns)
    // Progress, under the state mutex.
    bool started;                    // output: not paused; input: recording
    int pending = 0;                 // buffers queued and not yet handed back
    std::array<int64_t, QueueCapacity> queuedAt{};  // when each of them was queued, oldest at queuedHead
    size_t queuedHead = 0;
    int64_t waitingUntil = kNoWait;  // the end the worker waits for, kNoWait while it does not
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

void KWNullAudio::SetOutputRing(uint32_t frames) { TheHooks().outputRing = frames; }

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
    SetOutputRing(0);
}

void KWNullAudio::UseManualClock(bool manual) noexcept { KWAudioClock::SetManual(manual); }

bool KWNullAudio::Advance(uint32_t frames)
{
    // Frames are counted, not their rounded times, so that steps of any size add up to the time
    // of their sum: a buffer of n frames is done after n frames of steps, never a frame earlier.
    static std::atomic<uint64_t> advanced{0};
    const uint64_t before = advanced.fetch_add(frames);
    return AdvanceTime(KWAudioClock::FrameTime(before + frames, KWAudioSampleRate) -
                       KWAudioClock::FrameTime(before, KWAudioSampleRate));
}

bool KWNullAudio::AdvanceTime(int64_t nanoseconds)
{
    Hooks& h = TheHooks();
    auto settled = [&] {
        std::unique_lock lock(h.stateMutex);
        return h.stateChanged.wait_for(lock, std::chrono::seconds(10), [&] {
            const int64_t now = KWAudioClock::Now();
            return std::all_of(h.devices.begin(), h.devices.end(),
                               [now](const NullAudioDevice* d) { return d->Settled(now); });
        });
    };
    // First every device takes up what it holds at the present time (a buffer started now starts
    // at this time, not after the step), then the clock moves.
    if (!settled()) return false;
    KWAudioClock::Advance(nanoseconds);
    return settled();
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
