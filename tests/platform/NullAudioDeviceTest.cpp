/*
 * Tests the null audio device and the device and MIDI input lists. The null device runs on a
 * manual clock that the test moves forward with KWNullAudio::Advance. Queued buffers play in
 * order, and each one is reported through the done callback given at open. Input buffers are
 * filled with silence or by an installed source. The output monitor, the input source and the
 * clock mode are global, so each device test resets the hooks at its start and end, and
 * ManualClock switches the clock only for its own scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "KWAudioDevice.h"
#include "KWMidiInput.h"
#include "KWNullAudio.h"

namespace {

using namespace std::chrono_literals;

// Done and Count take the same mutex, so the test reads a consistent count whichever thread calls
// Done.
struct DoneLog {
    std::mutex mutex;
    int count = 0;
    // The device gets a plain function and a void* context. The context is cast back to the
    // DoneLog passed at open.
    static void Done(void* context) noexcept
    {
        auto* log = static_cast<DoneLog*>(context);
        std::lock_guard guard(log->mutex);
        ++log->count;
    }
    int Count()
    {
        std::lock_guard guard(mutex);
        return count;
    }
};

// The null devices on the manual clock for one test.
struct ManualClock {
    // The destructor turns the manual clock off even when a failed ASSERT leaves the test early.
    ManualClock() { KWNullAudio::UseManualClock(true); }
    ~ManualClock() { KWNullAudio::UseManualClock(false); }
};

TEST(AudioDeviceList, NullDeviceIsListedLastInBothDirections)
{
    for (KWAudioDirection d : {KWAudioDirection::Output, KWAudioDirection::Input}) {
        const auto devices = KWListAudioDevices(d);
        ASSERT_FALSE(devices.empty());
        EXPECT_EQ(devices.back().name, KWNullAudio::DeviceName);
        EXPECT_TRUE(devices.back().isNull);
        EXPECT_EQ(devices.back().channels, 2);
        for (size_t i = 0; i + 1 < devices.size(); ++i) {
            EXPECT_FALSE(devices[i].isNull);
            EXPECT_NE(devices[i].address, "null") << "ALSA's null PCM keeps no clock";
        }
    }
}

TEST(NullAudioDevice, PlaysBuffersInOrderAtTheClockPace)
{
    // Hooks are reset before and after the test, because the monitor and source would otherwise
    // outlive it.
    KWNullAudio::ResetHooks();
    ManualClock clock;
    std::vector<int16_t> played;
    std::mutex mutex;
    // Each call brings frames × channels interleaved samples.
    KWNullAudio::SetOutputMonitor([&](const int16_t* s, uint32_t frames, int channels) {
        std::lock_guard guard(mutex);
        played.insert(played.end(), s, s + frames * static_cast<uint32_t>(channels));
    });
    DoneLog log;
    std::unique_ptr<KWAudioDevice> device;
    ASSERT_EQ(KWOpenAudioDevice(KWNullAudio::Info(), KWAudioDirection::Output, 2, DoneLog::Done, &log, device), 0);

    // 2205 frames being 50 ms means 44100 frames per second.
    constexpr uint32_t frames = 2205;  // 50 ms
    std::vector<std::vector<int16_t>> data(4, std::vector<int16_t>(frames * 2));
    std::vector<KWAudioBuffer> buffers(4);
    for (int b = 0; b < 4; ++b) {
        std::fill(data[b].begin(), data[b].end(), static_cast<int16_t>(b + 1));
        buffers[b].data = data[b].data();
        buffers[b].frames = frames;
    }
    // The device is paused before queueing, so advancing four buffers' worth of clock plays
    // nothing.
    device->Pause();
    for (auto& b : buffers) ASSERT_EQ(device->Queue(b), 0);
    ASSERT_TRUE(KWNullAudio::Advance(4 * frames));
    EXPECT_EQ(log.Count(), 0) << "a paused device holds its buffers";
    EXPECT_FALSE(buffers[0].done);
    device->Start();
    // Advancing frames - 1 and then 1 shows that the callback comes exactly at the buffer's last
    // frame.
    ASSERT_TRUE(KWNullAudio::Advance(frames - 1));
    EXPECT_EQ(log.Count(), 0) << "a buffer is done when its last frame has played";
    ASSERT_TRUE(KWNullAudio::Advance(1));
    EXPECT_EQ(log.Count(), 1);
    ASSERT_TRUE(KWNullAudio::Advance(2 * frames));
    EXPECT_EQ(log.Count(), 3) << "50 ms buffers, one after the other";
    EXPECT_FALSE(buffers[3].done);
    ASSERT_TRUE(KWNullAudio::Advance(frames));
    EXPECT_EQ(log.Count(), 4);
    for (auto& b : buffers) EXPECT_TRUE(b.done);
    {
        std::lock_guard guard(mutex);
        // 4 buffers × 2205 frames × 2 channels = 17640 samples.
        ASSERT_EQ(played.size(), 4u * frames * 2);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(played[b * frames * 2], b + 1);
    }

    // Reset hands back what is queued at once, each with its callback.
    for (auto& b : buffers) device->Queue(b);
    // Reset returns all four without moving the clock, so the count goes from 4 to 8.
    EXPECT_EQ(device->Reset(), 0);
    EXPECT_EQ(log.Count(), 8);
    for (auto& b : buffers) EXPECT_TRUE(b.done);
    EXPECT_EQ(device->Close(), 0);
    // A second Close still returns 0.
    EXPECT_EQ(device->Close(), 0);
    EXPECT_NE(device->Queue(buffers[0]), 0) << "a closed device takes nothing";
    KWNullAudio::ResetHooks();
}

TEST(NullAudioDevice, InputRecordsSilenceOrTheTestSource)
{
    KWNullAudio::ResetHooks();
    ManualClock clock;
    DoneLog log;
    std::unique_ptr<KWAudioDevice> device;
    // With 4 channels, each 256-frame buffer holds 1024 samples. They are prefilled with 99 so
    // that any write shows.
    ASSERT_EQ(KWOpenAudioDevice(KWNullAudio::Info(), KWAudioDirection::Input, 4, DoneLog::Done, &log, device), 0);
    std::vector<int16_t> a(256 * 4, 99), b(256 * 4, 99);
    KWAudioBuffer first{a.data(), 256}, second{b.data(), 256};
    device->Queue(first);
    // Before Start, 512 frames of clock leave the queued buffer unfilled.
    ASSERT_TRUE(KWNullAudio::Advance(512));
    EXPECT_EQ(log.Count(), 0) << "input waits for Start";
    device->Start();
    ASSERT_TRUE(KWNullAudio::Advance(256));
    EXPECT_EQ(log.Count(), 1);
    // With no source installed, all 1024 samples become 0.
    EXPECT_EQ(std::count(a.begin(), a.end(), 0), static_cast<long>(a.size()));
    // From here on, the source writes 7 into every sample of the next buffer.
    KWNullAudio::SetInputSource([](int16_t* s, uint32_t frames, int channels) {
        for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i) s[i] = 7;
    });
    device->Queue(second);
    ASSERT_TRUE(KWNullAudio::Advance(256));
    EXPECT_EQ(log.Count(), 2);
    EXPECT_EQ(std::count(b.begin(), b.end(), 7), static_cast<long>(b.size()));
    device.reset();
    KWNullAudio::ResetHooks();
}

TEST(MidiInputList, TestInputIsListedOnlyWhenEnabled)
{
    const auto without = KWListMidiInputDevices();
    // With the test input off, no listed device is marked isTest.
    for (const auto& d : without) EXPECT_FALSE(d.isTest);
    KWMidiTestInput::Enable(true);
    const auto with = KWListMidiInputDevices();
    // The test input is turned off again at once, so the global setting does not reach other
    // tests.
    KWMidiTestInput::Enable(false);
    ASSERT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(with.back().name, KWMidiTestInput::DeviceName);
    // 0x90, 60, 100 is a MIDI note-on for note 60 at velocity 100. Inject returns false while no
    // test input is open.
    EXPECT_FALSE(KWMidiTestInput::Inject(0x90, 60, 100, 0)) << "nothing open to deliver to";
}

}  // namespace
