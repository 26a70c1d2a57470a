/*
 * Drives KWMidiIn through its injectable test input, which the fixture enables, selects as the
 * last device and opens. The tests check that channel messages reach a control server, and follow
 * the clock state built from start, stop, continue, song position and clock messages. Stamps are
 * milliseconds after the input's open time, so each expected time is the open time plus the stamp.
 * One test reads the state while another thread writes it, and one runs with the test input off.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "KWMidiIn.h"
#include "KWMidiInput.h"
#include "MidiTestSupport.h"
#include "PXMidiControlServer.h"

namespace {

// A KWMidiIn open on the test input.
class MidiInTest : public testing::Test {
protected:
    MidiInTest()
    {
        // The test input is enabled first so the new KWMidiIn lists it; index size - 1 picks it.
        KWMidiTestInput::Enable(true);
        in = std::make_unique<KWMidiIn>();
        in->SetDeviceIndex(static_cast<int>(in->DeviceNames().size()) - 1);
        in->Open();
    }
    ~MidiInTest() override
    {
        // The input is destroyed, and so closed, before the test input is disabled.
        in.reset();
        KWMidiTestInput::Enable(false);
    }
    static void Send(uint8_t status, uint8_t d1, uint8_t d2, uint32_t stamp)
    {
        // Inject fails when no test input is open, so each Send also checks that the fixture's
        // Open worked.
        ASSERT_TRUE(KWMidiTestInput::Inject(status, d1, d2, stamp));
    }
    struct Clock {
        double tempo;
        int32_t position;
        uint32_t time;
    };
    std::optional<Clock> State() const
    {
        Clock c{};
        // GetClockState fails while the clock is stopped or the input is closed.
        if (!in->GetClockState(c.tempo, c.position, c.time)) return std::nullopt;
        return c;
    }

    std::unique_ptr<KWMidiIn> in;
};

TEST_F(MidiInTest, TestInputIsListedLastAndOpens)
{
    EXPECT_EQ(in->DeviceNames().back(), KWMidiTestInput::DeviceName);
    EXPECT_TRUE(in->IsOpen());
    EXPECT_FALSE(in->IsRunning());
    // Toggle on an open input closes it, and after that Inject is refused.
    in->Toggle();
    EXPECT_FALSE(in->IsOpen());
    EXPECT_FALSE(KWMidiTestInput::Inject(0xF8, 0, 0, 0)) << "no open test input";
}

TEST_F(MidiInTest, ChannelMessagesReachTheControlServer)
{
    testMilliseconds = 0;
    PXMidiControlServer server(TestClock);
    std::vector<Delivery> log;
    Recorder volume(server, log, 1), bend(server, log, 2);
    volume.SetBinding(PXMidiStatusControl7, 3, 70);
    bend.SetBinding(PXMidiStatusPitchBend, 0, 0);
    in->SetOnChannelMessage([&](uint8_t s, uint8_t d1, uint8_t d2) { server.OnMidiMessage(s, d1, d2); });

    Send(0xB3, 70, 100, 1);  // controller 70 on channel 4
    Send(0xE0, 0x7F, 0x40, 2);
    Send(0xF8, 0, 0, 3);     // clock: not a channel message
    Send(0x93, 60, 100, 4);  // note on: queued by nobody
    server.Dispatch(0);
    // Values arrive as 14 bits. Controller value 100 becomes 100 << 7 = 12800. Pitch bend takes
    // data 2 as the high part: 0x40 << 7 | 0x7F = 8319.
    EXPECT_EQ(log, (std::vector<Delivery>{{1, 100 << 7}, {2, 0x40 << 7 | 0x7F}}));

    // Without a callback, channel messages never reach the server.
    in->SetOnChannelMessage(nullptr);
    Send(0xB3, 70, 1, 5);  // dropped without a closure
    server.Dispatch(0);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MidiInTest, ClockFollowsPositionAndTempo)
{
    const uint32_t open = in->GetOpenTime();
    EXPECT_FALSE(State().has_value()) << "no clock before a start";
    Send(0xFA, 0, 0, 1000);
    ASSERT_TRUE(State().has_value());
    // Start sets position -1, so the first clock is position 0.
    EXPECT_EQ(State()->position, -1);
    EXPECT_EQ(State()->time, open + 1000);
    EXPECT_EQ(State()->tempo, 120.0);

    // Clocks 20 ms apart: the tempo stays until the 13th clock, then counts missing intervals at
    // the default tempo's 20.833 ms, and is exactly 125 once 48 intervals are measured.
    struct Step {
        int clocks;  // clocks sent so far
        double tempo;
    };
    // Tempo is 2500 over the mean of 48 intervals in ms, so 1000/48 ms gives 120. At 13 clocks, 12
    // measured 20 ms intervals plus 36 default ones average 20.625 ms, about 121.2. At 49 clocks
    // all 48 intervals are 20 ms: 2500 / 20 = 125.
    const Step steps[] = {
        {12, 120.0},
        {13, 2500.0 / ((12 * 20.0 + 36 * 1000.0 / 48.0) / 48.0)},
        {24, 2500.0 / ((23 * 20.0 + 25 * 1000.0 / 48.0) / 48.0)},
        {49, 125.0},
        {60, 125.0},
    };
    int sent = 0;
    for (const Step& step : steps) {
        while (sent < step.clocks) {
            Send(0xF8, 0, 0, 1000 + 20 * static_cast<uint32_t>(sent));
            ++sent;
        }
        const auto s = State();
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->position, sent - 1) << sent;
        EXPECT_EQ(s->time, open + 1000 + 20 * static_cast<uint32_t>(sent - 1));
        EXPECT_NEAR(s->tempo, step.tempo, 1e-9) << sent << " clocks";
    }

    Send(0xFC, 0, 0, 5000);
    EXPECT_FALSE(State().has_value()) << "stop ends the clock";
    Send(0xF2, 16, 0, 5100);  // song position: 16 sixteenths = 4 beats
    Send(0xFB, 0, 0, 5200);
    ASSERT_TRUE(State().has_value());
    // Continue resumes at the song position: 16 sixteenths × 6 clocks = 96. The next clock makes
    // 97.
    EXPECT_EQ(State()->position, 96);
    Send(0xF8, 0, 0, 5220);
    EXPECT_EQ(State()->position, 97);
    EXPECT_DOUBLE_EQ(State()->tempo, 125.0) << "continue keeps the tempo";

    in->Close();
    EXPECT_FALSE(State().has_value());
    // A reopened input measures from the default tempo again, not from the 125 it had before.
    in->Open();
    Send(0xFA, 0, 0, 0);
    EXPECT_EQ(State()->position, -1);
    EXPECT_EQ(State()->tempo, 120.0) << "reopening starts from the default tempo";
}

TEST_F(MidiInTest, ClocksWithoutMeasurableIntervalsNeverDivideByZero)
{
    Send(0xFA, 0, 0, 100);
    for (int i = 0; i < 60; ++i) Send(0xF8, 0, 0, 100);  // every clock at the same millisecond
    for (int i = 0; i < 5; ++i) Send(0xF8, 0, 0, 50);    // and some stamped earlier
    const auto s = State();
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(std::isfinite(s->tempo));
    EXPECT_GT(s->tempo, 0.0);
    // 65 clocks after the start give position 64. None of them has a positive interval, yet the
    // tempo stays finite and positive.
    EXPECT_EQ(s->position, 64);
}

TEST_F(MidiInTest, ClockStateIsNeverReadHalfWritten)
{
    // Song positions sent with the stamp (position) x 1 ms: every consistent copy has its time
    // exactly `position` milliseconds after the open time.
    const uint32_t open = in->GetOpenTime();
    Send(0xFA, 0, 0, 0);
    // Position 1 × 6 = 6 at stamp 6, so even a read taken before the writer runs is consistent.
    Send(0xF2, 1, 0, 6);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32_t k = 0; !stop.load(); ++k) {
            // The 14 bits are split into two 7-bit data bytes. The stamp sixteenths × 6 equals the
            // position, and no clock arrives, so a whole copy has time - open == position and
            // tempo 120.
            const uint32_t sixteenths = k & 0x3FFF;
            KWMidiTestInput::Inject(0xF2, static_cast<uint8_t>(sixteenths & 0x7F), static_cast<uint8_t>(sixteenths >> 7),
                                    sixteenths * 6);
        }
    });
    long reads = 0, torn = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 1000; ++i) {
            const auto s = State();
            if (!s) continue;
            ++reads;
            if (s->time - open != static_cast<uint32_t>(s->position) || s->tempo != 120.0) ++torn;
        }
    }
    stop = true;
    writer.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " copies";
}

TEST(MidiInWithoutDevices, ListIsEmptyWithoutSequencerAndOpeningDoesNothing)
{
    KWMidiTestInput::Enable(false);
    // A machine with a sequencer may list real devices, so the test runs only where there is none.
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
    KWMidiIn in;
    EXPECT_TRUE(in.DeviceNames().empty());
    EXPECT_EQ(in.DeviceIndex(), -1);
    // Open with no device reports success but leaves the input closed.
    EXPECT_TRUE(in.Open());
    EXPECT_FALSE(in.IsOpen());
}

}  // namespace
