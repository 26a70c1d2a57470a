/*
 * Fixture support for streams on the null audio devices. WaitFor polls a condition every 2 ms
 * until a deadline. NullStreamTest installs an output monitor that copies each buffer the null
 * outputs play into `played` while holding `mutex`, and Played, ClearPlayed and PlayedCount take
 * the same lock. Make builds the stream and routes output slot 0 to the last listed output device.
 * The destructor drops the stream before resetting the hooks, so the stream ends before the
 * monitor that captures `this` is removed.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "KWNullAudio.h"
#include "KWWaveStream.h"

// Waits until `done` holds, for at most `limit`; whether it held.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A stream on the null devices, with everything the null outputs "play" collected buffer by
// buffer.
class NullStreamTest : public testing::Test {
protected:
    NullStreamTest()
    {
        KWNullAudio::ResetHooks();
        KWNullAudio::SetOutputMonitor([this](const int16_t* samples, uint32_t frames, int channels) {
            std::lock_guard guard(mutex);
            // Copies frames × channels interleaved samples, e.g. 1024 stereo frames give a
            // 2048-sample buffer.
            played.emplace_back(samples, samples + frames * static_cast<uint32_t>(channels));
            playedChannels = channels;
        });
    }
    ~NullStreamTest() override
    {
        stream.reset();
        KWNullAudio::ResetHooks();
    }

    // Takes the last name in the device list as the null device; an empty list would give -1.
    static int NullOutput(const KWWaveStream& s) { return static_cast<int>(s.GetOutputDeviceNames().size()) - 1; }
    static int NullInput(const KWWaveStream& s) { return static_cast<int>(s.GetInputDeviceNames().size()) - 1; }

    // The stream with output slot 0 on the null device, `count` buffers of `frames` frames.
    KWWaveStream& Make(int count = 4, int frames = 1024, int channels = 2)
    {
        stream = std::make_unique<KWWaveStream>();
        // The size passed is frames * 4 whatever `channels` is, e.g. 4096 for 1024 frames.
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
