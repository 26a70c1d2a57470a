#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "KWAudioClock.h"
#include "KWNullAudio.h"
#include "KWWaveStream.h"

// Plays a stream on the null devices by hand: the audio clock stands still while the test does not
// advance it, and every step lets the stream's output thread handle what the devices handed back
// before the next step, so that a run is the same on a busy machine as on an idle one.

// One step: the stream's threads first handle what is pending, then the clock moves by `frames`
// and the threads handle what the devices handed back. A closure may itself have moved the clock
// on (work that takes time): the devices hand back what ended by then, and the threads handle it,
// before the step's own time passes, or a buffer the thread was still computing would count late.
inline bool Step(KWWaveStream& s, uint32_t frames)
{
    return s.WaitUntilThreadsIdle() && KWNullAudio::Advance(0) && s.WaitUntilThreadsIdle() &&
           KWNullAudio::Advance(frames) && s.WaitUntilThreadsIdle();
}

// Plays `buffers` of the stream's output buffers.
inline void PlayBuffers(KWWaveStream& s, int buffers)
{
    const uint32_t frames = static_cast<uint32_t>(s.GetOutputBufferSize() / 4);
    for (int i = 0; i < buffers; ++i) ASSERT_TRUE(Step(s, frames));
}

// Plays output buffers until `done` holds; false when it did not within `limit` buffers.
inline bool PlayUntil(KWWaveStream& s, const std::function<bool()>& done, int limit = 5000)
{
    const uint32_t frames = static_cast<uint32_t>(s.GetOutputBufferSize() / 4);
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        if (!Step(s, frames)) return false;
    }
    return done();
}

// Plays about `milliseconds` of output, in steps of `stepFrames` frames (one buffer when 0).
inline void PlayFor(KWWaveStream& s, int milliseconds, uint32_t stepFrames = 0)
{
    if (stepFrames == 0) stepFrames = static_cast<uint32_t>(s.GetOutputBufferSize() / 4);
    const int64_t end = KWAudioClock::Now() + int64_t{milliseconds} * 1000000;
    while (KWAudioClock::Now() < end) ASSERT_TRUE(Step(s, stepFrames));
}

// Runs `close` (a call that closes the stream, on the calling thread, its owner) while another
// thread plays the clock on: the fade-out and the drain need the devices to finish their buffers.
inline void CloseWhilePlaying(KWWaveStream& s, const std::function<void()>& close)
{
    std::atomic<bool> closed{false};
    const uint32_t frames = static_cast<uint32_t>(s.GetOutputBufferSize() / 4);
    std::thread player([&] {
        while (!closed.load()) {
            KWNullAudio::Advance(frames);
            s.WaitUntilThreadsIdle(std::chrono::milliseconds(50));
        }
    });
    struct Join {
        std::atomic<bool>& closed;
        std::thread& player;
        ~Join()
        {
            closed = true;
            player.join();
        }
    } join{closed, player};
    close();
}

inline void CloseWhilePlaying(KWWaveStream& s) { CloseWhilePlaying(s, [&s] { s.Close(); }); }

// A stream on the null devices on the manual clock, with everything the null outputs "play"
// collected buffer by buffer.
class NullStreamTest : public testing::Test {
protected:
    NullStreamTest()
    {
        KWNullAudio::ResetHooks();
        KWNullAudio::UseManualClock(true);
        KWNullAudio::SetOutputMonitor([this](const int16_t* samples, uint32_t frames, int channels) {
            std::lock_guard guard(mutex);
            played.emplace_back(samples, samples + frames * static_cast<uint32_t>(channels));
            playedChannels = channels;
        });
    }
    ~NullStreamTest() override
    {
        // The system clock plays out whatever a test left open.
        KWNullAudio::UseManualClock(false);
        stream.reset();
        KWNullAudio::ResetHooks();
    }

    static int NullOutput(const KWWaveStream& s) { return static_cast<int>(s.GetOutputDeviceNames().size()) - 1; }
    static int NullInput(const KWWaveStream& s) { return static_cast<int>(s.GetInputDeviceNames().size()) - 1; }

    // The stream with output slot 0 on the null device, `count` buffers of `frames` frames.
    KWWaveStream& Make(int count = 4, int frames = 1024, int channels = 2)
    {
        stream = std::make_unique<KWWaveStream>();
        stream->SetOutputBuffers(count, frames * 4);
        stream->SetOutputDevices(0, NullOutput(*stream));
        stream->SetOutputDeviceChannels(0, channels);
        return *stream;
    }

    std::vector<std::vector<int16_t>> Played()
    {
        std::lock_guard guard(mutex);
        return played;
    }
    void ClearPlayed()
    {
        std::lock_guard guard(mutex);
        played.clear();
    }
    size_t PlayedCount()
    {
        std::lock_guard guard(mutex);
        return played.size();
    }

    std::unique_ptr<KWWaveStream> stream;
    std::mutex mutex;
    std::vector<std::vector<int16_t>> played;
    int playedChannels = 0;
};
