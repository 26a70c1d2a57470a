#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <map>

#include "KWMillisecondClock.h"
#include "WaveStreamTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The known signal: frame n of the whole stream, channel c.
int16_t Signal(uint32_t n, int c) { return static_cast<int16_t>(((n * 37 + static_cast<uint32_t>(c) * 5000) % 20000) - 10000); }

struct ChannelCase {
    int channels;
};

class NullStreamPlayTest : public NullStreamTest, public testing::WithParamInterface<ChannelCase> {};

TEST_P(NullStreamPlayTest, ASecondOfSignalPlaysExactlyAsComputed)
{
    const int channels = GetParam().channels;
    std::atomic<uint32_t> computed{0};
    std::vector<uint32_t> playTimes;
    KWWaveStream& s = Make(4, 1024, channels);
    s.SetRampEnds(false);
    s.SetOnProcess([&](KWWaveStream&, int16_t* const* in, int16_t* const* out, int frames, uint32_t playTime) {
        EXPECT_EQ(in[0], nullptr);
        ASSERT_NE(out[0], nullptr);
        for (int slot = 1; slot < KWWaveStream::SlotCount; ++slot) EXPECT_EQ(out[slot], nullptr);
        const uint32_t first = computed.load();
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) out[0][f * channels + c] = Signal(first + static_cast<uint32_t>(f), c);
        playTimes.push_back(playTime);
        computed = first + static_cast<uint32_t>(frames);
    });
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(s.IsActive());
    ASSERT_TRUE(PlayUntil(s, [&] { return computed.load() >= 44100; }));
    CloseWhilePlaying(s);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(s.TestAndClearOverload()) << "every buffer was ready in time";

    // The ring's four silent buffers start the devices; then everything computed plays, the
    // close letting the last of it play out.
    const auto buffers = Played();
    EXPECT_EQ(playedChannels, channels);
    ASSERT_GT(buffers.size(), 4u);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(std::count(buffers[b].begin(), buffers[b].end(), 0), 1024 * channels);
    std::vector<int16_t> all;
    for (size_t b = 4; b < buffers.size(); ++b) all.insert(all.end(), buffers[b].begin(), buffers[b].end());
    ASSERT_EQ(all.size(), static_cast<size_t>(computed.load()) * static_cast<size_t>(channels));
    size_t wrong = 0;
    for (uint32_t n = 0; n < computed.load(); ++n)
        for (int c = 0; c < channels; ++c)
            if (all[n * static_cast<uint32_t>(channels) + static_cast<uint32_t>(c)] != Signal(n, c)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    // Each buffer sounds one buffer time (23 ms, rounded up) after the one before.
    for (size_t i = 1; i < playTimes.size(); ++i) {
        const int32_t step = static_cast<int32_t>(playTimes[i] - playTimes[i - 1]);
        EXPECT_GE(step, 23) << i;
        EXPECT_LE(step, 24) << i;
    }
    EXPECT_NE(playTimes.back(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Channels, NullStreamPlayTest, testing::Values(ChannelCase{2}, ChannelCase{3}, ChannelCase{1}),
                         [](const auto& info) { return std::to_string(info.param.channels) + "Channels"; });

struct FadeCase {
    bool rampEnds;
    bool preroll;
};

class NullStreamFadeTest : public NullStreamTest, public testing::WithParamInterface<FadeCase> {};

TEST_P(NullStreamFadeTest, FirstBufferFadesInAndLastFadesOut)
{
    const FadeCase p = GetParam();
    std::atomic<int> calls{0};
    std::vector<uint32_t> playTimes;
    KWWaveStream& s = Make(4, 1024);
    s.SetRampEnds(p.rampEnds);
    s.SetPrerollUpdates(p.preroll);
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t playTime) {
        for (int i = 0; i < frames * 2; ++i) out[0][i] = 16384;
        playTimes.push_back(playTime);
        ++calls;
    });
    s.Open();
    if (p.preroll) {
        EXPECT_EQ(calls.load(), 4) << "every buffer is filled before the devices start";
        EXPECT_EQ(playTimes, std::vector<uint32_t>(4, 0u));
    }
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 12; }));
    CloseWhilePlaying(s);
    EXPECT_FALSE(s.TestAndClearOverload());

    // Without preroll the ring starts with silent buffers; the first computed one follows them.
    const auto played = Played();
    const std::vector<std::vector<int16_t>> buffers(played.begin() + (p.preroll ? 0 : 4), played.end());
    ASSERT_GE(buffers.size(), 8u);
    const auto& first = buffers.front();
    const auto& last = buffers.back();
    for (int k = 0; k < 256; k += 15) {
        EXPECT_EQ(first[2 * k], p.rampEnds ? 64 * k : 16384) << "frame " << k;
        EXPECT_EQ(first[2 * k + 1], first[2 * k]);
        const int16_t fadedOut = static_cast<int16_t>(16384 * (1.0 - k / 256.0));
        EXPECT_EQ(last[2 * (768 + k)], p.rampEnds ? fadedOut : 16384) << "frame " << 768 + k;
    }
    EXPECT_EQ(first[2 * 300], 16384);
    EXPECT_EQ(last[2 * 1023], p.rampEnds ? 64 : 16384);
    EXPECT_EQ(last[2 * 500], 16384);
    // Only the first buffer fades in, only the last fades out.
    EXPECT_EQ(buffers[1][0], 16384);
    EXPECT_EQ(buffers[buffers.size() - 2][2 * 1023], 16384);
}

INSTANTIATE_TEST_SUITE_P(Modes, NullStreamFadeTest,
                         testing::Values(FadeCase{true, false}, FadeCase{false, false}, FadeCase{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.rampEnds ? "Ramp" : "NoRamp") + (info.param.preroll ? "Preroll" : "");
                         });

TEST_F(NullStreamTest, LateThreadRepeatsTheLastBufferAndCountsAnUnderrun)
{
    KWWaveStream& s = Make(3, 1024);
    s.SetRampEnds(false);
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        const int id = ++calls;
        for (int i = 0; i < frames * 2; ++i) out[0][i] = static_cast<int16_t>(id);
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 5; }));
    EXPECT_FALSE(s.TestAndClearOverload()) << "no overload while on time";
    // Holding the lock keeps the output thread away while the devices play the whole ring out.
    s.Lock();
    const int before = calls.load();
    ASSERT_TRUE(KWNullAudio::Advance(3 * 1024));
    EXPECT_EQ(calls.load(), before);
    s.Unlock();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= before + 5; }));
    CloseWhilePlaying(s);
    EXPECT_TRUE(s.TestAndClearOverload());
    EXPECT_FALSE(s.TestAndClearOverload()) << "reading clears the count";
    EXPECT_TRUE(s.TestAndClearUnderrun());
    EXPECT_EQ(s.GetUnderrunCount(), 1u) << "the ring's return and the device's run-out are one underrun";
    EXPECT_EQ(s.GetDeviceXrunCount(), 1u);

    // The buffer computed last before the gap plays three times: once, then twice more to fill
    // the ring; the next one computed follows.
    std::vector<int> ids;
    for (const auto& b : Played()) ids.push_back(b[0]);
    const auto at = std::find(ids.begin(), ids.end(), before);
    ASSERT_NE(at, ids.end());
    ASSERT_GE(ids.end() - at, 4);
    EXPECT_EQ(std::vector<int>(at, at + 4), (std::vector<int>{before, before, before, before + 1}));
}

// A device with a ring of its own deeper than the stream's (ALSA's holds four periods) takes the
// whole ring at once when it starts: that is no run-out, and nothing plays twice.
TEST_F(NullStreamTest, DeviceTakingTheWholeRingAtTheStartIsNoUnderrun)
{
    KWNullAudio::SetOutputRing(4 * 256);
    KWWaveStream& s = Make(3, 256);
    s.SetRampEnds(false);
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        const int id = ++calls;
        for (int i = 0; i < frames * 2; ++i) out[0][i] = static_cast<int16_t>(id);
    });
    // The output thread is kept away until the device has taken every buffer of the ring.
    s.Lock();
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(KWNullAudio::Advance(0));
    EXPECT_EQ(calls.load(), 0);
    s.Unlock();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 20; }));
    EXPECT_EQ(s.GetUnderrunCount(), 0u);
    EXPECT_EQ(s.GetDeviceXrunCount(), 0u);
    EXPECT_FALSE(s.TestAndClearOverload());
    CloseWhilePlaying(s);

    // The three silent buffers the devices started with, then every computed one once, in order.
    std::vector<int> ids;
    for (const auto& b : Played()) ids.push_back(b[0]);
    ASSERT_GE(ids.size(), 23u);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3), (std::vector<int>{0, 0, 0}));
    for (size_t i = 3; i < 23; ++i) EXPECT_EQ(ids[i], static_cast<int>(i) - 2) << i;
}

// A buffer that reaches a null device after it ran out of sound leaves a gap of silence and counts
// as an underrun, as on a card, even when the whole ring never came back at once. The late buffer
// is chosen before the stream starts and its work done in the closure itself, so that it is the
// same buffer however far the output thread has got when the test looks.
TEST_F(NullStreamTest, ALateBufferIsAGapOfSilenceAndAnUnderrun)
{
    KWWaveStream& s = Make(2, 256);  // two 5.8 ms buffers
    s.SetRampEnds(false);
    constexpr int kLate = 8;
    std::atomic<int> calls{0};
    std::atomic<bool> underrunBeforeLate{false};
    s.SetOnProcess([&](KWWaveStream& sender, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        const int id = ++calls;
        for (int i = 0; i < frames * 2; ++i) out[0][i] = static_cast<int16_t>(id);
        // The late buffer takes a buffer time and 3 ms to compute: the device plays out what it
        // holds and waits 3 ms for it.
        if (id == kLate) {
            if (sender.GetUnderrunCount() != 0) underrunBeforeLate = true;
            KWAudioClock::Advance(KWAudioClock::FrameTime(256, 44100) + 3'000'000);
        }
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= kLate + 6; }));
    CloseWhilePlaying(s);
    EXPECT_FALSE(underrunBeforeLate.load()) << "on time until the late buffer";
    EXPECT_TRUE(s.TestAndClearUnderrun());
    EXPECT_FALSE(s.TestAndClearUnderrun()) << "reading clears it";
    EXPECT_TRUE(s.TestAndClearOverload());
    EXPECT_EQ(s.GetUnderrunCount(), 1u);
    EXPECT_EQ(s.GetDeviceXrunCount(), 1u);

    const auto played = Played();
    const auto at = std::find_if(played.begin(), played.end(), [&](const auto& b) { return b[0] == kLate; });
    ASSERT_NE(at, played.end());
    ASSERT_GE(at - played.begin(), 2);
    const std::vector<int16_t>& gap = *(at - 1);
    EXPECT_EQ(gap.size(), 132u * 2) << "3 ms of silence";
    EXPECT_EQ(std::count(gap.begin(), gap.end(), 0), static_cast<long>(gap.size()));
    EXPECT_EQ((*(at - 2))[0], kLate - 1);
    EXPECT_EQ((*(at + 1))[0], kLate + 1);
}

struct OverdriveCase {
    bool overdrive;
    int priorityWhileOverloaded;
};

class NullStreamOverdriveTest : public NullStreamTest, public testing::WithParamInterface<OverdriveCase> {};

TEST_P(NullStreamOverdriveTest, OverloadedThreadKeepsOrDropsPriority)
{
    KWWaveStream& s = Make(4, 512);  // 11.6 ms buffers
    s.SetOverdrive(GetParam().overdrive);
    std::atomic<int> calls{0};
    std::atomic<int> lowest{15};
    s.SetOnProcess([&](KWWaveStream& sender, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        lowest = std::min(lowest.load(), sender.GetOutputThreadPriority());
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        if (++calls < 12) KWAudioClock::Advance(20'000'000);  // the work takes longer than the buffer plays
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 30; }));
    EXPECT_TRUE(s.TestAndClearOverload());
    EXPECT_EQ(lowest.load(), GetParam().priorityWhileOverloaded);
    EXPECT_EQ(s.GetOutputThreadPriority(), 15) << "back to time-critical once the load is normal";
    CloseWhilePlaying(s);
}

INSTANTIATE_TEST_SUITE_P(Modes, NullStreamOverdriveTest, testing::Values(OverdriveCase{true, 15}, OverdriveCase{false, 0}),
                         [](const auto& info) { return info.param.overdrive ? "Overdrive" : "NoOverdrive"; });

TEST_F(NullStreamTest, LoadIsTheProcessingTimeOverTheBufferTime)
{
    KWWaveStream& s = Make(4, 1024);  // 23.2 ms buffers
    std::atomic<int> calls{0};
    constexpr int64_t kWork = 12'000'000;  // ns
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        KWAudioClock::Advance(kWork);  // the work takes 12 ms of the buffer's 23.2
        ++calls;
    });
    EXPECT_EQ(s.GetCpuLoad(), 0.0);
    s.Open();
    // The rest of each buffer's time passes outside the work.
    while (calls.load() < 8) {
        ASSERT_TRUE(KWNullAudio::AdvanceTime(KWAudioClock::FrameTime(1024, 44100) - kWork));
        ASSERT_TRUE(s.WaitUntilThreadsIdle());
    }
    const double load = s.GetCpuLoad();
    CloseWhilePlaying(s);
    // 120 units of 100 microseconds in each of the last five buffers of 1024 / 44100 s.
    EXPECT_NEAR(load, 120.0 / (1024.0 / 44100.0 * 10000.0), 1e-9);
    EXPECT_FALSE(s.TestAndClearOverload()) << "a load below 1 leaves no buffer late";
}

TEST_F(NullStreamTest, LockDoesNotNest)
{
    KWWaveStream& s = Make(4, 512);
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        ++calls;
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 2; }));
    s.Lock();
    s.Lock();
    const int held = calls.load();
    ASSERT_TRUE(KWNullAudio::Advance(512));
    EXPECT_EQ(calls.load(), held) << "the closure runs only under the lock";
    s.Unlock();
    ASSERT_TRUE(s.WaitUntilThreadsIdle());
    EXPECT_EQ(calls.load(), held + 1) << "one Unlock released both Locks";
    PlayBuffers(s, 2);
    EXPECT_EQ(calls.load(), held + 3);
    s.Unlock();  // not locked: nothing
    s.Lock();
    CloseWhilePlaying(s);  // closing while locked unlocks first
    EXPECT_FALSE(s.IsActive());
}

TEST_F(NullStreamTest, RecordedBuffersArePassedAQuarterAtATime)
{
    KWWaveStream& s = Make(4, 1024);
    s.SetInputBuffers(4, 4096 * 4);
    s.SetInputDevices(0, NullInput(s));
    // Left: the recorded buffer's number from 1; right: the frame within it.
    std::atomic<int> recorded{0};
    KWNullAudio::SetInputSource([&](int16_t* samples, uint32_t frames, int) {
        const int number = ++recorded;
        for (uint32_t f = 0; f < frames; ++f) {
            samples[2 * f] = static_cast<int16_t>(number);
            samples[2 * f + 1] = static_cast<int16_t>(f);
        }
    });
    std::vector<std::pair<int, int>> reads;  // (buffer number, first frame) per call
    size_t broken = 0;
    s.SetOnProcess([&](KWWaveStream&, int16_t* const* in, int16_t* const* out, int frames, uint32_t) {
        ASSERT_NE(in[0], nullptr);
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        reads.emplace_back(in[0][0], in[0][1]);
        for (int f = 1; f < frames; ++f)
            if (in[0][2 * f] != in[0][0] || (in[0][0] != 0 && in[0][2 * f + 1] != in[0][1] + f)) ++broken;
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return recorded.load() >= 6; }));
    CloseWhilePlaying(s);
    EXPECT_EQ(broken, 0u) << "every quarter is one contiguous run of one recording";
    // Each recorded buffer is read over four calls, a quarter at a time, then the next is taken.
    std::map<int, std::vector<int>> quarters;
    for (auto [number, frame] : reads)
        if (number != 0) quarters[number].push_back(frame);
    ASSERT_GE(quarters.size(), 3u);
    quarters.erase(std::prev(quarters.end()));  // may be cut short by the close
    for (const auto& [number, frames] : quarters)
        EXPECT_EQ(frames, (std::vector<int>{0, 1024, 2048, 3072})) << "buffer " << number;
}

TEST_F(NullStreamTest, SettingsAreClampedToWhatTheBuffersHold)
{
    struct Case {
        int count, size, wantCount, wantSize;
    };
    const Case cases[] = {
        {4, 130, 4, 128},   {4, 1000, 4, 1000}, {4, 1001, 4, 1000},   {0, 16384, 1, 16384},
        {20, 16384, 16, 16384}, {-3, -5, 1, 128}, {4, INT_MAX, 4, KWWaveStream::MaxBufferSize},
    };
    KWWaveStream s;
    for (const Case& c : cases) {
        s.SetInputBuffers(c.count, c.size);
        EXPECT_EQ(s.GetInputBufferCount(), c.wantCount) << c.count;
        EXPECT_EQ(s.GetInputBufferSize(), c.wantSize) << c.size;
        s.SetOutputBuffers(c.count, c.size);
        EXPECT_EQ(s.GetOutputBufferSize(), c.wantSize) << c.size;
    }
    s.SetOutputBuffers(4, 16384);
    EXPECT_EQ(s.GetOutputBufferTime(), 93);

    const int length = static_cast<int>(s.GetOutputDeviceNames().size());
    EXPECT_EQ(s.GetOutputDeviceNames().front(), "(None)");
    EXPECT_EQ(s.GetOutputDeviceNames().back(), KWNullAudio::DeviceName);
    EXPECT_EQ(s.GetInputDeviceNames().back(), KWNullAudio::DeviceName);
    const std::pair<int, int> devices[] = {{length - 1, length - 1}, {length, 0}, {-1, 0}, {INT_MAX, 0}};
    for (auto [set, want] : devices) {
        s.SetOutputDevices(3, set);
        EXPECT_EQ(s.GetOutputDevices(3), want) << set;
    }
    s.SetOutputDevices(8, 1);  // no such slot: nothing
    EXPECT_EQ(s.GetOutputDevices(8), 0);
    const std::pair<int, int> channels[] = {{0, 1}, {-4, 1}, {3, 3}, {1000, KWWaveStream::MaxChannels}};
    for (auto [set, want] : channels) {
        s.SetInputDeviceChannels(2, set);
        EXPECT_EQ(s.GetInputDeviceChannels(2), want) << set;
    }
}

TEST_F(NullStreamTest, DefaultsAndMasksChooseTheSlotsThatOpen)
{
    stream = std::make_unique<KWWaveStream>();
    KWWaveStream& s = *stream;
    EXPECT_EQ(s.GetInputBufferCount(), 4);
    EXPECT_EQ(s.GetInputBufferSize(), 16384);
    EXPECT_EQ(s.GetOutputBufferCount(), 4);
    EXPECT_EQ(s.GetOutputBufferSize(), 16384);
    EXPECT_EQ(s.GetInputDeviceMask(), -1);
    EXPECT_EQ(s.GetOutputDeviceMask(), -1);
    EXPECT_FALSE(s.GetPrerollUpdates());
    EXPECT_TRUE(s.GetRampEnds());
    EXPECT_TRUE(s.GetOverdrive());
    for (int slot = 0; slot < KWWaveStream::SlotCount; ++slot) {
        EXPECT_EQ(s.GetInputDevices(slot), 0) << slot;
        EXPECT_EQ(s.GetOutputDevices(slot), 0) << slot;
        EXPECT_EQ(s.GetInputDeviceChannels(slot), 2) << slot;
        EXPECT_EQ(s.GetOutputDeviceChannels(slot), 2) << slot;
    }
    EXPECT_EQ(s.GetOutputDeviceChannelCount(0), 0) << "(None)";
    EXPECT_EQ(s.GetOutputDeviceChannelCount(NullOutput(s)), 2);

    // Slots with a device open only when their mask bit is set; each gets its own buffer of
    // frames x its channel count.
    s.SetOutputBuffers(4, 2048);
    for (int slot : {0, 2, 5}) s.SetOutputDevices(slot, NullOutput(s));
    s.SetOutputDeviceChannels(5, 4);
    for (int slot : {1, 6}) s.SetInputDevices(slot, NullInput(s));
    s.SetOutputDeviceMask(~(1 << 2));
    s.SetInputDeviceMask(1 << 1);
    std::mutex seenMutex;
    std::vector<int> seenIn, seenOut;
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const* in, int16_t* const* out, int frames, uint32_t) {
        std::lock_guard guard(seenMutex);
        seenIn.clear();
        seenOut.clear();
        for (int slot = 0; slot < KWWaveStream::SlotCount; ++slot) {
            if (in[slot] != nullptr) seenIn.push_back(slot);
            if (out[slot] != nullptr) {
                seenOut.push_back(slot);
                std::fill(out[slot], out[slot] + frames * s.GetOutputDeviceChannels(slot), int16_t{0});
            }
        }
        ++calls;
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 2; }));
    CloseWhilePlaying(s);
    std::lock_guard guard(seenMutex);
    EXPECT_EQ(seenOut, (std::vector<int>{0, 5}));
    EXPECT_EQ(seenIn, (std::vector<int>{1}));
}

TEST_F(NullStreamTest, OpeningRaisesInputToOutputSizeAndSettersReopen)
{
    KWWaveStream& s = Make(4, 8192);
    s.SetInputBuffers(4, 16384);
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        ++calls;
    });
    s.Open();
    EXPECT_EQ(s.GetInputBufferSize(), 32768);
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 1; }));
    CloseWhilePlaying(s, [&] { s.SetOutputBuffers(3, 2048); });  // while open: closes, changes, opens again
    EXPECT_TRUE(s.IsActive());
    const int before = calls.load();
    EXPECT_TRUE(PlayUntil(s, [&] { return calls.load() > before; }));
    CloseWhilePlaying(s);
}

TEST_F(NullStreamTest, StalledDeviceDoesNotHoldTheClose)
{
    KWWaveStream& s = Make(4, 4096);  // 93 ms buffers
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        std::fill(out[0], out[0] + frames * 2, int16_t{1000});
        ++calls;
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 2; }));
    KWNullAudio::SetStalled(true);
    const auto start = std::chrono::steady_clock::now();
    CloseWhilePlaying(s);  // the clock goes on; the device does not
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a bounded close, not a hang";
    EXPECT_FALSE(s.IsActive());
    KWNullAudio::SetStalled(false);
    // The stream opens again afterwards.
    s.Open();
    EXPECT_TRUE(PlayUntil(s, [&] { return calls.load() >= 4; }));
    CloseWhilePlaying(s);
}

TEST_F(NullStreamTest, DeviceFailuresRaiseWithCodeAndText)
{
    KWWaveStream& s = Make(4, 1024);
    KWNullAudio::SetQueueFailure(KWAudioDirection::Output, EIO);
    try {
        s.Open();
        FAIL() << "expected EWaveOutError";
    } catch (const EWaveOutError& e) {
        EXPECT_EQ(e.GetErrorCode(), static_cast<uint32_t>(EIO));
        EXPECT_EQ(std::string(e.what()), KWAudioErrorText(EIO));
    }
    EXPECT_FALSE(s.IsActive());
    KWNullAudio::SetQueueFailure(KWAudioDirection::Output, 0);

    s.SetInputDevices(0, NullInput(s));
    KWNullAudio::SetQueueFailure(KWAudioDirection::Input, ENODEV);
    EXPECT_THROW(s.Open(), EWaveInError);
    s.Close();  // closes what the failed open left
    KWNullAudio::SetQueueFailure(KWAudioDirection::Input, 0);
}

TEST_F(NullStreamTest, InputThreadErrorIsReportedAndOutputGoesOn)
{
    KWWaveStream& s = Make(4, 1024);
    s.SetInputBuffers(3, 4096);
    s.SetInputDevices(0, NullInput(s));
    std::atomic<int> calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        ++calls;
    });
    s.Open();
    EXPECT_FALSE(s.TakeInputThreadError().has_value());
    KWNullAudio::SetQueueFailure(KWAudioDirection::Input, EIO);
    std::optional<EWaveInError> error;
    ASSERT_TRUE(PlayUntil(s, [&] {
        error = s.TakeInputThreadError();
        return error.has_value();
    }));
    EXPECT_EQ(error->GetErrorCode(), static_cast<uint32_t>(EIO));
    const int before = calls.load();
    PlayBuffers(s, 4);
    EXPECT_EQ(calls.load(), before + 4) << "the output keeps running";
    KWNullAudio::SetQueueFailure(KWAudioDirection::Input, 0);
    CloseWhilePlaying(s);
    EXPECT_FALSE(s.TakeInputThreadError().has_value()) << "reported once";
}

TEST_F(NullStreamTest, ClosureRunsWithDenormalsFlushed)
{
    KWWaveStream& s = Make(4, 512);
    std::atomic<int> flushed{0}, calls{0};
    s.SetOnProcess([&](KWWaveStream&, int16_t* const*, int16_t* const* out, int frames, uint32_t) {
        volatile float tiny = 1e-38f;
        const float product = tiny * 0.001f;  // denormal unless flushed
        if (product == 0.0f) ++flushed;
        std::fill(out[0], out[0] + frames * 2, int16_t{0});
        ++calls;
    });
    s.Open();
    ASSERT_TRUE(PlayUntil(s, [&] { return calls.load() >= 3; }));
    CloseWhilePlaying(s);
    EXPECT_EQ(flushed.load(), calls.load());
}

}  // namespace
