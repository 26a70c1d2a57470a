/*
 * Exercises the ALSA audio backend against the JACK dummy server the test run started: how devices
 * are listed, an output device playing queued buffers at its own pace and closing promptly, an
 * input device filling buffers once started, and a wave stream computing a second of audio through
 * its process callback. The fixture points ALSA and JACK at the test setup once, finds the test
 * device by name, and polls for completions with a deadline. Devices report each finished buffer
 * through Counter::Done with the context given when opening.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <functional>
#include <numbers>
#include <optional>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "KWAudioDevice.h"
#include "KWWaveStream.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The exact name the test PCM is listed under; Find and the wave stream test both match on it.
constexpr const char* TestDeviceName = "Tessivox Test JACK";

// Every test here plays through the JACK dummy server the test run started.
class AlsaBackendTest : public testing::Test {
protected:
    // Runs once before any test, so every listing and open sees the test configuration;
    // JACK_NO_START_SERVER keeps a client from starting a server of its own when the test server
    // is absent.
    static void SetUpTestSuite()
    {
        setenv("ALSA_CONFIG_PATH", TESSIVOX_ALSA_TEST_CONFIG, 1);
        setenv("JACK_DEFAULT_SERVER", TESSIVOX_JACK_SERVER, 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }

    static std::optional<KWAudioDeviceInfo> Find(KWAudioDirection direction)
    {
        for (const KWAudioDeviceInfo& d : KWListAudioDevices(direction))
            if (d.name == TestDeviceName) return d;
        return std::nullopt;
    }

    // Checks `done` first, then the deadline, sleeping 2 ms between tries; returns false on
    // timeout so callers can ASSERT_TRUE the result.
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
};

// Atomic so that WaitFor on the test thread can read the count while completions arrive through
// Done.
struct Counter {
    std::atomic<int> count{0};
    static void Done(void* context) noexcept { ++static_cast<Counter*>(context)->count; }
};

TEST_F(AlsaBackendTest, TestDeviceIsListedBeforeTheNullDevice)
{
    for (KWAudioDirection d : {KWAudioDirection::Output, KWAudioDirection::Input}) {
        const auto devices = KWListAudioDevices(d);
        ASSERT_GE(devices.size(), 2u);
        EXPECT_EQ(devices.back().name, "Null Audio");
        // ALSA's clockless "null" PCM and the sound servers' generic plug-ins are not devices of
        // their own; every listed device reports a usable channel count.
        for (const KWAudioDeviceInfo& device : devices) {
            // The address up to its first colon; an address with no colon gives npos here, so
            // substr keeps all of it.
            const std::string base = device.address.substr(0, device.address.find(':'));
            EXPECT_NE(base, "null") << device.name;
            EXPECT_NE(base, "jack") << device.name;
            EXPECT_NE(base, "pulse") << device.name;
            EXPECT_GE(device.channels, 2) << device.name;
            EXPECT_LE(device.channels, 32) << device.name;
        }
        const auto found = Find(d);
        ASSERT_TRUE(found.has_value()) << "the JACK test PCM opens for 44.1 kHz 16-bit stereo";
        EXPECT_EQ(found->address, "tessivox_test_jack");
        EXPECT_EQ(found->channels, 2);
    }
}

TEST_F(AlsaBackendTest, OutputPlaysASecondAtTheDevicePaceAndCloses)
{
    const auto info = Find(KWAudioDirection::Output);
    ASSERT_TRUE(info.has_value());
    Counter done;
    std::unique_ptr<KWAudioDevice> device;
    ASSERT_EQ(KWOpenAudioDevice(*info, KWAudioDirection::Output, 2, Counter::Done, &done, device), 0);

    // Ten buffers of 4410 frames make 1 s at 44100 Hz.
    constexpr uint32_t frames = 4410;  // 100 ms
    std::vector<std::vector<int16_t>> data(10, std::vector<int16_t>(frames * 2));
    std::vector<KWAudioBuffer> buffers(10);
    for (size_t b = 0; b < data.size(); ++b) {
        for (uint32_t f = 0; f < frames; ++f) {
            // The phase uses the running frame index, so the tone continues unbroken across
            // buffers: buffer 1, frame 0 is sample 4410.
            const double v = 8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * (b * frames + f) / 44100.0);
            data[b][2 * f] = data[b][2 * f + 1] = static_cast<int16_t>(v);
        }
        buffers[b].data = data[b].data();
        buffers[b].frames = frames;
    }
    const auto start = Clock::now();
    // All ten buffers are queued at once and no Start call follows; playback then paces them.
    for (auto& b : buffers) ASSERT_EQ(device->Queue(b), 0);
    ASSERT_TRUE(WaitFor([&] { return done.count.load() == 10; }, 10s));
    // The device keeps its clock: a second of audio is not swallowed at once (its ring holds
    // only a few periods).
    EXPECT_GE(Clock::now() - start, 800ms);
    for (auto& b : buffers) EXPECT_TRUE(b.done);
    EXPECT_EQ(device->RunError(), 0);
    const auto closing = Clock::now();
    EXPECT_EQ(device->Close(), 0);
    EXPECT_LT(Clock::now() - closing, 5s);
}

TEST_F(AlsaBackendTest, InputRecordsIntoQueuedBuffers)
{
    const auto info = Find(KWAudioDirection::Input);
    ASSERT_TRUE(info.has_value());
    Counter done;
    std::unique_ptr<KWAudioDevice> device;
    ASSERT_EQ(KWOpenAudioDevice(*info, KWAudioDirection::Input, 2, Counter::Done, &done, device), 0);
    // Prefilled with 123 so the check below proves the recording overwrote every sample; 2205
    // frames is 50 ms at 44.1 kHz.
    std::vector<int16_t> a(2205 * 2, 123), b(2205 * 2, 123);
    KWAudioBuffer first{a.data(), 2205}, second{b.data(), 2205};
    device->Queue(first);
    device->Queue(second);
    // Both buffers are queued before Start, so recording has somewhere to go from its first
    // period.
    ASSERT_EQ(device->Start(), 0);
    ASSERT_TRUE(WaitFor([&] { return done.count.load() == 2; }, 5s));
    EXPECT_EQ(std::count(a.begin(), a.end(), 0), static_cast<long>(a.size())) << "the dummy server records silence";
    EXPECT_EQ(device->Reset(), 0);
    EXPECT_EQ(device->Close(), 0);
    EXPECT_EQ(device->RunError(), 0);
}

TEST_F(AlsaBackendTest, WaveStreamRunsOnTheDevice)
{
    KWWaveStream stream;
    const auto& names = stream.GetOutputDeviceNames();
    // The position in this list is what SetOutputDevices takes as the output device index.
    const auto at = std::find(names.begin(), names.end(), TestDeviceName);
    ASSERT_NE(at, names.end());
    stream.SetOutputBuffers(4, 4096);
    stream.SetOutputDevices(0, static_cast<int>(at - names.begin()));
    std::atomic<uint32_t> computed{0};
    stream.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        // Continues the phase from the frames already computed and writes interleaved stereo into
        // out[0], both channels alike.
        const uint32_t first = computed.load();
        for (int f = 0; f < frames; ++f)
            out[0][2 * f] = out[0][2 * f + 1] =
                static_cast<int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * (first + f) / 44100.0));
        computed = first + static_cast<uint32_t>(frames);
    });
    ASSERT_NO_THROW(stream.Open());
    // 44100 computed frames is one second at the device's 44.1 kHz.
    ASSERT_TRUE(WaitFor([&] { return computed.load() >= 44100; }, 10s));
    const auto closing = Clock::now();
    EXPECT_NO_THROW(stream.Close());
    EXPECT_LT(Clock::now() - closing, 5s);
    EXPECT_FALSE(stream.IsActive());
}

}  // namespace
