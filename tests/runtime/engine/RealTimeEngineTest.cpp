#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <set>

#include "DQDynSigContext.h"
#include "ExportedFile.h"
#include "EngineTestSupport.h"
#include "KWMillisecondClock.h"
#include "PXIOContraptionPool.h"
#include "PXOfflineExport.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "PXSilentExportProgress.h"
#include "PXSoundIn.h"
#include "Registry.h"
#include "SongStartSupport.h"
#include "WaveTestFiles.h"

using namespace enginetest;

namespace {

constexpr size_t kSecond = 44100;

TEST_F(EngineTest, TestGenIntoSoundOutPlaysItsToneOnTheNullDevice)
{
    PXContraption* out = Make("SoundOut");
    Tone(440.0, 0.5, out);
    ASSERT_TRUE(engine->Start());
    EXPECT_TRUE(engine->IsRunning());
    EXPECT_TRUE(engine->WaveStream.IsActive());
    EXPECT_EQ(engine->WaveStream.GetOutputDeviceMask(), 1);
    EXPECT_EQ(engine->WaveStream.GetInputDeviceMask(), 0);
    ASSERT_TRUE(Play([&] { return PlayedFrames() >= kSecond + kSecond / 2; }));
    const MeterSnapshot snap = engine->GetMeterSnapshot();
    EXPECT_FALSE(engine->TestAndClearOverload()) << "no buffer was late";
    StopEngine();
    EXPECT_FALSE(engine->WaveStream.IsActive());

    // A second after the amplitude's smoothing has settled.
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<double> x = Channel(ch, kSecond / 2, kSecond);
        EXPECT_NEAR(ToneLevel(x, 440.0), 0.5, 0.005) << ch;
        EXPECT_NEAR(Rms(x), 0.5 / std::sqrt(2.0), 0.005) << ch;
        EXPECT_LT(ToneLevel(x, 880.0), 0.001) << "no harmonic";
        int crossings = 0;
        for (size_t i = 1; i < x.size(); ++i) crossings += (x[i - 1] < 0.0) != (x[i] < 0.0);
        EXPECT_NEAR(crossings, 880, 2);
    }
    // The meters see the same level; the clock state comes along.
    EXPECT_NEAR(snap.outputMeters[0].left, 0.5, 0.002);
    EXPECT_NEAR(snap.outputMeters[0].right, 0.5, 0.002);
    EXPECT_EQ(snap.outputMeters[1].left, 0.0f);
    EXPECT_EQ(snap.inputMeters[0].left, 0.0f);
    EXPECT_FALSE(snap.clockRunning);
    EXPECT_NEAR(snap.tempo, doc->GetTempo(), 1e-9);
    EXPECT_FALSE(snap.chasing);
}

// Played from the song's start, live playback is the export, sample for sample, every time: the
// engine resets every processor at the top of the first buffer after Play From Start, as the export
// does before its first block. Between the starts the tone plays on with the clock stopped.
TEST_F(EngineTest, PlayingFromTheStartTwiceIsTheExportBothTimes)
{
    Tone(330.0, 0.5, Make("SoundOut"));
    const std::string file = dir.path() + "/song.wav";
    PXSilentExportProgress progress;
    PXOfflineExport exporter(*doc, progress);
    ASSERT_EQ(exporter.Run({PXExportKind::TimedSegment, {0.0, 0.5, false}, file}), PXExportResult::Completed);
    const Exported song = ReadExport(file);
    ASSERT_TRUE(song.valid);

    // Every buffer the engine computes, in the order it computes them.
    constexpr int kFrames = 1024;
    engine->WaveStream.SetOutputBuffers(4, kFrames * 4);
    ASSERT_TRUE(engine->Start());
    KWWaveStream& stream = engine->WaveStream;
    ASSERT_EQ(stream.GetOutputDeviceChannels(0), 2);
    std::vector<int16_t> computed;
    stream.Lock();
    stream.SetOnProcess([&](KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                            uint32_t playTime) {
        engine->ProcessBuffer(sender, inputs, outputs, frames, playTime);
        computed.insert(computed.end(), outputs[0], outputs[0] + 2 * frames);
    });
    stream.Unlock();

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        PlayBuffers(stream, 10);  // the clock stopped, the tone going on
        // Asked between two buffers, as the audio thread holds the stream lock for each.
        stream.Lock();
        doc->PlayFromSongStart();
        const size_t from = computed.size();
        stream.Unlock();
        EXPECT_TRUE(doc->IsClockRunning());
        PlayBuffers(stream, static_cast<int>(song.frames / kFrames) + 2);
        stream.Lock();
        std::vector<int16_t> live(computed.begin() + static_cast<std::ptrdiff_t>(from), computed.end());
        stream.Unlock();
        ASSERT_GE(live.size(), song.samples.size());
        live.resize(song.samples.size());
        EXPECT_EQ(live, song.samples) << "live playback from the start is the export";
        doc->StopClock();
    }
    StopEngine();
}

TEST_F(EngineTest, ChannelsOnOneDevicePairAreSummedAndShareTheirMeter)
{
    // SoundOut and AuxOut2 on the null device: it opens once with 2 channels and plays both tones.
    engine->OutDevice[2] = NullOutput();
    Tone(440.0, 0.25, Make("SoundOut"));
    Tone(1000.0, 0.25, Make("AuxOut2"));
    Make("AuxOut1");  // used, but on no device
    ASSERT_TRUE(engine->Start());
    EXPECT_EQ(engine->WaveStream.GetOutputDeviceMask(), 1);
    EXPECT_EQ(engine->WaveStream.GetOutputDeviceChannels(0), 2);
    ASSERT_TRUE(Play([&] { return PlayedFrames() >= kSecond; }));
    const MeterSnapshot snap = engine->GetMeterSnapshot();
    StopEngine();

    const std::vector<double> x = Channel(0, kSecond / 2, kSecond / 2);
    EXPECT_NEAR(ToneLevel(x, 440.0), 0.25, 0.005);
    EXPECT_NEAR(ToneLevel(x, 1000.0), 0.25, 0.005);
    EXPECT_GT(snap.outputMeters[0].left, 0.4f);
    EXPECT_EQ(snap.outputMeters[0].left, snap.outputMeters[2].left);
    EXPECT_EQ(snap.outputMeters[0].right, snap.outputMeters[2].right);
    EXPECT_EQ(snap.outputMeters[1].left, 0.0f) << "a channel without a device is not metered";
}

TEST_F(EngineTest, StartWithoutUsedOutputsOpensNothingAndTheRestartCheckFollowsUseADC)
{
    engine->InDevice[0] = NullInput();
    PXContraption* in = Make("SoundIn");
    PXSoundIn* soundIn = PXIOContraptionPool::Instance().GetSoundIn();
    ASSERT_NE(soundIn, nullptr);
    soundIn->useADC.Set(false);
    ASSERT_TRUE(engine->Start());
    EXPECT_TRUE(engine->IsRunning()) << "running without an output";
    EXPECT_FALSE(engine->WaveStream.IsActive());

    // An output appears: the used set changed, so the engine restarts and opens the device.
    PXContraption* out = Make("SoundOut");
    doc->Connect(in, 0, out, 0);
    doc->Connect(in, 1, out, 1);
    engine->RestartIfDevicesChanged();
    EXPECT_TRUE(engine->WaveStream.IsActive());
    EXPECT_EQ(engine->WaveStream.GetInputDeviceMask(), 0) << "UseADC off: the input channel is not used";

    // UseADC on: the input device opens and its signal comes through to the meters and the output.
    KWNullAudio::SetInputSource([](int16_t* samples, uint32_t frames, int channels) {
        for (uint32_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) samples[f * channels + c] = static_cast<int16_t>(f % 2 ? 8192 : -8192);
    });
    soundIn->useADC.Set(true);
    CloseWhilePlaying(engine->WaveStream, [&] { engine->RestartIfDevicesChanged(); });
    EXPECT_EQ(engine->WaveStream.GetInputDeviceMask(), 1);
    const size_t before = PlayedFrames();
    ASSERT_TRUE(Play([&] { return PlayedFrames() >= before + kSecond; }));
    const MeterSnapshot snap = engine->GetMeterSnapshot();
    StopEngine();
    EXPECT_NEAR(snap.inputMeters[0].left, 8192.0 / 32766.0, 1e-4);
    EXPECT_NEAR(snap.outputMeters[0].left, 8191.0 / 32768.0, 1e-4);
    // The output ring delays what is played by its four buffers.
    const std::vector<double> x = Channel(1, before + kSecond - 1000, 1000);
    EXPECT_NEAR(Rms(x), 8191.0 / 32767.0, 1e-3);
}

TEST_F(EngineTest, SnapshotsComeEveryEighthBlockAndOnlyOnceDue)
{
    engine->WaveStream.SetOutputBuffers(4, 4096 * 4);  // 16 blocks per buffer
    Tone(440.0, 0.5, Make("SoundOut"));
    doc->StartClock();
    ASSERT_TRUE(engine->Start());
    const MeterSnapshot first = engine->GetMeterSnapshot();
    EXPECT_TRUE(first.clockRunning) << "entry 0 takes the document's clock state at Start";
    EXPECT_EQ(first.position, 0);
    EXPECT_EQ(first.time, 0);

    // Looked at once per block (5.8 ms), the snapshots show up one by one as their blocks sound.
    std::set<int32_t> times;
    const int64_t end = KWAudioClock::Now() + int64_t{800} * 1000000;
    while (KWAudioClock::Now() < end) {
        ASSERT_TRUE(Step(engine->WaveStream, 256));
        const MeterSnapshot s = engine->GetMeterSnapshot();
        const uint32_t now = KWMilliseconds();
        if (s.time != 0) {
            EXPECT_LE(static_cast<int32_t>(static_cast<uint32_t>(s.time) - now), 0) << "shown before it sounds";
            times.insert(s.time);
        }
    }
    StopEngine();
    ASSERT_GE(times.size(), 10u);
    // Consecutive snapshots lie one eight-block step (46.44 ms) apart.
    int32_t previous = *times.begin();
    for (int32_t t : times) {
        if (t == previous) continue;
        const double steps = (t - previous) / (8 * TRealTimeEngine::kBlockMilliseconds);
        EXPECT_NEAR(steps, 1.0, 0.1) << t - previous;  // a block is 0.125 steps
        previous = t;
    }
}

// The main window's timer reads the meters while the audio thread is in the middle of a buffer,
// holding the stream lock (here kept there by the graph lock, which this thread holds as an edit
// would): the read never waits for it, and gets the newest snapshot written before.
TEST_F(EngineTest, ReadingTheMetersNeverWaitsForTheAudioThread)
{
    Tone(440.0, 0.5, Make("SoundOut"));
    doc->StartClock();
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(Play([&] { return engine->GetMeterSnapshot().outputMeters[0].left > 0.4f; }));
    const MeterSnapshot before = engine->GetMeterSnapshot();

    std::unique_lock graph(doc->GetContext()->GetLock());
    ASSERT_TRUE(engine->WaveStream.WaitUntilThreadsIdle());
    KWNullAudio::Advance(static_cast<uint32_t>(engine->WaveStream.GetOutputBufferSize() / 4));
    // The output thread has woken for the buffer, taken the stream lock, and waits for the graph.
    EXPECT_FALSE(engine->WaveStream.WaitUntilThreadsIdle(std::chrono::milliseconds(200)));

    std::future<MeterSnapshot> reading = std::async(std::launch::async, [&] { return engine->GetMeterSnapshot(); });
    const bool returned = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    graph.unlock();  // lets a read that waits (the fault) end before the test does
    const MeterSnapshot during = reading.get();
    EXPECT_TRUE(returned) << "the read waited for the audio thread";
    EXPECT_GE(during.position, before.position);
    EXPECT_GT(during.outputMeters[0].left, 0.4f);
    EXPECT_TRUE(during.clockRunning);
    StopEngine();
}

TEST_F(EngineTest, BufferThatIsNotWholeBlocksOrTooLongForTheTableStaysInBounds)
{
    Tone(440.0, 0.5, Make("SoundOut"));
    ASSERT_TRUE(engine->Start());
    StopEngine();  // the channel tables stay as Start built them
    // While chasing MIDI clock, too: the period table must hold.
    engine->SetMidiDevices(TestMidi(), TestMidi());
    engine->OpenSyncInput();
    const uint32_t open = engine->ControllersInput().GetOpenTime();
    ASSERT_TRUE(KWMidiTestInput::Inject(0xFA, 0, 0, KWMilliseconds() - open));
    ASSERT_TRUE(KWMidiTestInput::Inject(0xF8, 0, 0, KWMilliseconds() - open));

    for (const int frames : {70 * 256 + 100, 100, 3 * 256 + 1}) {
        constexpr int16_t kGuard = 0x5A5A;
        std::vector<int16_t> buffer(static_cast<size_t>(frames) * 2 + 64, kGuard);
        int16_t* outputs[8] = {buffer.data()};
        int16_t* inputs[8] = {};
        engine->ProcessBuffer(engine->WaveStream, inputs, outputs, frames, KWMilliseconds());
        for (size_t i = static_cast<size_t>(frames) * 2; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << frames;
        const size_t whole = static_cast<size_t>(frames / 256) * 256 * 2;
        for (size_t i = whole; i < static_cast<size_t>(frames) * 2; ++i) ASSERT_EQ(buffer[i], 0) << frames;
        if (whole > 0) {
            int16_t peak = 0;
            for (size_t i = 0; i < whole; ++i) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(buffer[i])));
            EXPECT_GT(peak, 0) << "whole blocks are processed";
        }
        EXPECT_TRUE(std::isfinite(doc->GetClockPosition()));
        EXPECT_GT(doc->GetClockPeriod(), 0.0);
    }
    EXPECT_TRUE(doc->IsClockRunning()) << "the clock was chasing";
}

// The status bar's overload means an output buffer that was not ready in time: a load above the
// buffer's time that still keeps up is not one; a run of buffers so slow that the ring runs dry is.
TEST_F(EngineTest, OverloadShownIsABufferNotReadyInTime)
{
    engine->WaveStream.SetOutputBuffers(4, 1024 * 4);
    Tone(440.0, 0.5, Make("SoundOut"));
    ASSERT_TRUE(engine->Start());
    KWWaveStream& stream = engine->WaveStream;
    // The patch's work made heavy by hand: the clock moves on while a buffer is computed.
    std::atomic<int> heavy{0};
    std::atomic<int64_t> work{0};
    stream.Lock();
    stream.SetOnProcess([&](KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                            uint32_t playTime) {
        if (heavy.load() > 0) {
            --heavy;
            KWAudioClock::Advance(work.load());
        }
        engine->ProcessBuffer(sender, inputs, outputs, frames, playTime);
    });
    stream.Unlock();
    auto heavyBuffers = [&](int count, double bufferTimes) {
        work = static_cast<int64_t>(KWAudioClock::FrameTime(1024, 44100) * bufferTimes);
        heavy = count;
        ASSERT_TRUE(Step(stream, 1024));
        while (heavy.load() > 0) ASSERT_TRUE(Step(stream, 0));  // the work itself moves the clock
        PlayBuffers(stream, 8);
    };
    PlayBuffers(stream, 8);
    EXPECT_FALSE(engine->TestAndClearOverload());

    heavyBuffers(6, 1.2);
    EXPECT_TRUE(stream.TestAndClearOverload()) << "the stream counts the overloaded buffers";
    EXPECT_FALSE(engine->TestAndClearOverload()) << "every buffer was ready in time";

    heavyBuffers(2, 3.0);
    EXPECT_TRUE(engine->TestAndClearOverload()) << "the ring ran dry";
    EXPECT_FALSE(engine->TestAndClearOverload()) << "reading clears it";
    StopEngine();
}

// ---- automation --------------------------------------------------------------------------------

// A song whose TestGen starts, by automation points at tick 0, otherwise than it is stored: preset 3
// (880 Hz; 440 Hz stored) and a level of 0.25 (0.5 stored), then preset 5 (660 Hz) from the second
// bar. Opened from its file as a user opens it and played live from the start, then from the start
// again: each play sounds the points from its first buffer.
TEST_F(EngineTest, PointsAtTheSongsStartPlayFromTheStartOfEveryPlay)
{
    PXContraption* gen = Tone(440.0, 0.5, Make("SoundOut"));
    doc->SetTempo(120.0);
    ASSERT_TRUE(AutomateToneFromTickZero(*gen));
    ASSERT_TRUE(ReopenFromFile(*doc, dir.path() + "/song.pxh"));

    constexpr size_t kBar = 88200;  // frames at 120 beats per minute
    for (int play = 1; play <= 2; ++play) {
        SCOPED_TRACE(testing::Message() << "play " << play);
        doc->SetClockPosition(0.0);
        doc->StartClock();
        const size_t first = PlayedFrames();
        ASSERT_TRUE(engine->Start());
        ASSERT_TRUE(Play([&] { return PlayedFrames() >= first + 2 * kBar; }));
        StopEngine();
        doc->StopClock();
        // The devices start on the silent buffers queued when the stream opened.
        size_t start = first;
        while (start < PlayedFrames() && Channel(0, start, 1)[0] == 0.0) ++start;
        ASSERT_LT(start, first + kBar / 4);
        EXPECT_NEAR(Frequency(Channel(0, start, 2048)), 880.0, 880.0 * 0.02) << "the first buffer";
        EXPECT_NEAR(Frequency(Channel(0, start, kBar - 1024)), 880.0, 880.0 * 0.002) << "the first bar";
        EXPECT_NEAR(Frequency(Channel(0, start + kBar + 1024, kBar / 4)), 660.0, 660.0 * 0.005) << "the second bar";
        EXPECT_NEAR(Rms(Channel(0, start + kBar / 4, kBar / 2)) * std::sqrt(2.0), 0.25, 0.005) << "the first bar's level";
    }
}

// ---- MIDI --------------------------------------------------------------------------------------

TEST_F(EngineTest, BoundControllerMovesItsPropertyThroughTheEngine)
{
    PXContraption* gen = Tone(440.0, 0.1, Make("SoundOut"));
    PXPropertyController* amplitude = gen->GetControllerTable().Controller(0);
    ASSERT_NE(amplitude, nullptr);
    amplitude->GetPrimaryMidiClient()->SetBinding(0xB0, 0, 7);
    engine->SetMidiDevices(TestMidi(), -1);
    ASSERT_TRUE(engine->CanEnableMidiControllers());
    EXPECT_FALSE(engine->CanChaseSync());
    engine->OpenMidiControllers();
    EXPECT_TRUE(engine->IsMidiControllersOpen());
    ASSERT_TRUE(engine->Start());
    auto& p = static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor())->Amplitude;
    const uint32_t open = engine->ControllersInput().GetOpenTime();
    ASSERT_TRUE(KWMidiTestInput::Inject(0xB0, 7, 127, KWMilliseconds() - open));
    const double expected = (127 << 7) / 16384.0;
    EXPECT_TRUE(Play([&] { return std::fabs(p.Get() - expected) < 1e-9; })) << p.Get();

    // Once the routing is closed, messages no longer arrive.
    engine->CloseMidiControllers();
    EXPECT_FALSE(engine->ControllersInput().IsOpen());
    EXPECT_FALSE(KWMidiTestInput::Inject(0xB0, 7, 0, KWMilliseconds() - open)) << "no open test input";
    StopEngine();
    EXPECT_NEAR(p.Get(), expected, 1e-9);
}

TEST_F(EngineTest, MidiClockStartsChasesAndStopsTheSongClock)
{
    engine->WaveStream.SetOutputBuffers(4, 4096 * 4);
    Tone(440.0, 0.5, Make("SoundOut"));
    engine->SetMidiDevices(-1, TestMidi());
    ASSERT_TRUE(engine->CanChaseSync());
    engine->OpenSyncInput();
    ASSERT_TRUE(engine->SyncInput().IsOpen());
    ASSERT_TRUE(engine->Start());

    // Start and 50 clocks 20 ms apart: 125 beats per minute once 48 intervals are measured.
    KWMidiIn& in = engine->SyncInput();
    const uint32_t base = KWMilliseconds() - in.GetOpenTime();
    ASSERT_TRUE(KWMidiTestInput::Inject(0xFA, 0, 0, base));
    for (uint32_t i = 0; i < 50; ++i) ASSERT_TRUE(KWMidiTestInput::Inject(0xF8, 0, 0, base + 20 * i));
    const uint32_t lastClock = in.GetOpenTime() + base + 20 * 49;

    ASSERT_TRUE(Play([&] { return engine->GetMeterSnapshot().chasing; }));
    EXPECT_TRUE(doc->IsClockRunning());
    PlayMilliseconds(400);
    const MeterSnapshot a = engine->GetMeterSnapshot();
    PlayMilliseconds(1000);
    const MeterSnapshot b = engine->GetMeterSnapshot();
    EXPECT_TRUE(b.clockRunning);
    EXPECT_TRUE(b.chasing);
    EXPECT_NEAR(b.tempo, 125.0, 2.5) << "the period steers around the MIDI tempo within a buffer";
    // Over a second the song clock runs at 125 beats per minute and sits where MIDI clock puts it.
    const double ticksPerMs = (b.position - a.position) / static_cast<double>(b.time - a.time);
    EXPECT_NEAR(ticksPerMs * 60000.0 / 24.0, 125.0, 3.0);
    const double expected = 49.0 + (static_cast<int32_t>(static_cast<uint32_t>(b.time) - lastClock)) * 0.05;
    EXPECT_NEAR(b.position, expected, 1.5);
    EXPECT_EQ(mainWindow.Count(PXEngineNotifyTarget::kSyncStarted), 1);
    EXPECT_EQ(mainWindow.Count(PXEngineNotifyTarget::kSyncStopped), 0);

    // MIDI stop: the song clock stops within a buffer and the main window hears it once.
    ASSERT_TRUE(KWMidiTestInput::Inject(0xFC, 0, 0, KWMilliseconds() - in.GetOpenTime()));
    EXPECT_TRUE(Play([&] { return !doc->IsClockRunning(); }));
    PlayMilliseconds(300);
    EXPECT_EQ(mainWindow.Count(PXEngineNotifyTarget::kSyncStopped), 1);
    EXPECT_EQ(mainWindow.Count(PXEngineNotifyTarget::kSyncStarted), 1);
    StopEngine();
}

TEST_F(EngineTest, ControllersAndSyncOnOneDeviceShareItsInput)
{
    const int d = TestMidi();
    engine->SetMidiDevices(d, d);
    KWMidiIn& controllers = engine->ControllersInput();
    KWMidiIn& sync = engine->SyncInput();

    struct Step {
        const char* what;
        std::function<void()> act;
        bool controllersObjectOpen, syncObjectOpen, controllersOpen, syncOpen;
    };
    const Step steps[] = {
        {"open sync", [&] { engine->OpenSyncInput(); }, true, false, false, true},
        {"open controllers", [&] { engine->OpenMidiControllers(); }, true, false, true, true},
        {"close controllers", [&] { engine->CloseMidiControllers(); }, true, false, false, true},
        {"close sync", [&] { engine->CloseSyncInput(); }, false, false, false, false},
        {"open both", [&] { engine->OpenMidiControllers(); engine->OpenSyncInput(); }, true, false, true, true},
        {"close sync first", [&] { engine->CloseSyncInput(); }, true, false, true, false},
        {"change only controllers, sync closed", [&] { engine->SetMidiDevices(-1, d); }, false, false, true, false},
        {"sync elsewhere", [&] { engine->SetMidiDevices(d, -1); engine->CloseMidiControllers(); engine->SetMidiDevices(-1, d); engine->OpenSyncInput(); }, false, true, false, true},
        {"controllers onto the sync device", [&] { engine->SetMidiDevices(d, d); engine->CloseSyncInput(); }, false, false, false, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(controllers.IsOpen(), s.controllersObjectOpen) << s.what;
        EXPECT_EQ(sync.IsOpen(), s.syncObjectOpen) << s.what;
        EXPECT_EQ(engine->IsMidiControllersOpen(), s.controllersOpen) << s.what;
        EXPECT_EQ(engine->IsSyncInputOpen(), s.syncOpen) << s.what;
    }
}

// ---- preview -------------------------------------------------------------------------------------

void WriteMonoWave(const std::string& path, const std::vector<int16_t>& samples)
{
    wavetest::Spec spec;
    spec.channels = 1;
    spec.data = wavetest::Samples16(samples);
    wavetest::WriteBytes(path, wavetest::Build(spec));
}

TEST_F(EngineTest, PreviewOfAMonoFileWithTheEngineStoppedOpensOneStereoDeviceAndNotifiesOnce)
{
    std::vector<int16_t> samples(6000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1 + (i * 7) % 20000);
    const std::string path = dir.path() + "/mono.wav";
    WriteMonoWave(path, samples);
    engine->OutDevice[3] = NullOutput();  // a second device channel the preview needs not

    PostCounter dialog;
    engine->StartSoundfilePreview(&dialog, path.c_str(), nullptr);
    EXPECT_TRUE(engine->IsPreviewOwningStream());
    EXPECT_FALSE(engine->IsRunning());
    EXPECT_EQ(engine->WaveStream.GetOutputDeviceMask(), 1);
    EXPECT_EQ(engine->WaveStream.GetOutputDeviceChannels(0), 2);
    EXPECT_EQ(engine->WaveStream.GetInputDeviceMask(), 0);
    ASSERT_TRUE(Play([&] { return dialog.Count(PXEngineNotifyTarget::kPreviewEnded) == 1; }));
    ASSERT_TRUE(Play([&] { return PlayedFrames() >= samples.size() + 1000; }));
    PlayMilliseconds(200);
    EXPECT_EQ(dialog.Count(PXEngineNotifyTarget::kPreviewEnded), 1);
    CloseWhilePlaying(engine->WaveStream, [&] { engine->StopSoundfilePreview(); });
    EXPECT_FALSE(engine->WaveStream.IsActive());
    EXPECT_FALSE(engine->IsPreviewOwningStream());

    // Both channels carry the file from its first frame (no fade-in), then silence.
    const std::vector<double> left = Channel(0, 0, samples.size() + 1000);
    const std::vector<double> right = Channel(1, 0, samples.size() + 1000);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(std::lround(left[i] * 32767.0), samples[i]) << i;
        ASSERT_EQ(left[i], right[i]) << i;
    }
    for (size_t i = samples.size(); i < left.size(); ++i) ASSERT_EQ(left[i], 0.0) << i;
    EXPECT_EQ(mainWindow.messages.size(), 0u);
}

TEST_F(EngineTest, PreviewMixedIntoTheRunningEngineEndsMidBufferAndNotifiesOnce)
{
    Tone(440.0, 0.0, Make("SoundOut"));  // a silent patch
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(Play([&] { return PlayedFrames() > 0; }));  // past the fade-in
    std::vector<int16_t> samples(5000, 1000);  // ends inside a 4096-frame buffer
    const std::string path = dir.path() + "/steady.wav";
    WriteMonoWave(path, samples);
    PostCounter dialog;
    engine->StartSoundfilePreview(&dialog, path.c_str(), nullptr);
    EXPECT_FALSE(engine->IsPreviewOwningStream());
    ASSERT_TRUE(Play([&] { return dialog.Count(PXEngineNotifyTarget::kPreviewEnded) == 1; }));
    PlayMilliseconds(300);
    EXPECT_EQ(dialog.Count(PXEngineNotifyTarget::kPreviewEnded), 1);
    StopEngine();
    engine->StopSoundfilePreview();

    // The file's 5000 frames of 1000 sit in the engine's output, on both channels.
    const std::vector<double> left = Channel(0, 0, PlayedFrames());
    const std::vector<double> right = Channel(1, 0, PlayedFrames());
    size_t count = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::lround(left[i] * 32767.0) == 1000) ++count;
        ASSERT_EQ(left[i], right[i]);
    }
    EXPECT_EQ(count, samples.size());
}

// ---- settings ------------------------------------------------------------------------------------

TEST_F(EngineTest, SettingsAreReadWithTheirRulesAndWrittenBack)
{
    const int outputs = static_cast<int>(engine->WaveStream.GetOutputDeviceNames().size());
    const int midiDevices = static_cast<int>(engine->GetMidiInputDeviceNames().size());
    struct Value {
        const char* name;
        int32_t value;
    };
    struct Case {
        const char* what;
        std::vector<Value> wave;     // values of "WaveStream"; no key when empty and !waveKey
        bool waveKey;
        std::vector<Value> midi;
        std::vector<uint8_t> offset;  // "SyncOffset" bytes; none when empty
        int inSize, inCount, outSize, outCount;
        bool overdrive;
        int out0, out3, in1;
        int controllers, sync;
        double syncOffset;
    };
    const double twelve = 12.5, nan = std::nan("");
    auto bytes = [](double v) {
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    const int defaultOut0 = outputs > 1 ? 1 : 0;
    const Case cases[] = {
        {"no keys", {}, false, {}, {}, 16384, 4, 16384, 4, true, defaultOut0, 0, 0, 0, 0, 0.0},
        {"key without values keeps the defaults", {{"OutDevice3", 1}}, true, {}, {}, 16384, 4, 16384, 4, true,
         defaultOut0, 1, 0, 0, 0, 0.0},
        {"counts outside 2..8 become 4; input raised to output",
         {{"InputBufferCount", 1}, {"OutputBufferCount", 8}, {"InputBufferSize", 16384}, {"OutputBufferSize", 32768}},
         true, {}, {}, 32768, 4, 32768, 8, true, defaultOut0, 0, 0, 0, 0, 0.0},
        {"count 9; sizes brought to whole blocks within the table",
         {{"OutputBufferCount", 9}, {"OutputBufferSize", 1000000000}, {"InputBufferSize", 5000}}, true, {}, {}, 65536,
         4, 65536, 4, true, defaultOut0, 0, 0, 0, 0, 0.0},
        {"odd size rounds down to a block; tiny size is one block",
         {{"OutputBufferSize", 5000}, {"InputBufferSize", 100}, {"Overdrive", 0}}, true, {}, {}, 4096, 4, 4096, 4,
         false, defaultOut0, 0, 0, 0, 0, 0.0},
        {"device indices outside the lists are no device",
         {{"OutDevice0", -3}, {"OutDevice3", outputs}, {"InDevice1", -1}}, true, {}, {}, 16384, 4, 16384, 4, true, 0,
         0, 0, 0, 0, 0.0},
        {"MIDI indices: negative is none, past the list is ignored",
         {}, false, {{"ControllersDevice", -7}, {"SyncInDevice", midiDevices}}, bytes(twelve), 16384, 4, 16384, 4,
         true, defaultOut0, 0, 0, -1, 0, 12.5},
        {"a sync offset that is no number, or of the wrong size, is ignored", {}, false, {}, bytes(nan), 16384, 4,
         16384, 4, true, defaultOut0, 0, 0, 0, 0, 0.0},
        {"short sync offset", {}, false, {}, {1, 2, 3}, 16384, 4, 16384, 4, true, defaultOut0, 0, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        RegistryKey::DeleteKey("WaveStream");
        RegistryKey::DeleteKey("MidiAndSync");
        if (c.waveKey) {
            auto key = RegistryKey::Open("WaveStream", true);
            for (const Value& v : c.wave) key->WriteInteger(v.name, v.value);
        }
        if (!c.midi.empty() || !c.offset.empty()) {
            auto key = RegistryKey::Open("MidiAndSync", true);
            for (const Value& v : c.midi) key->WriteInteger(v.name, v.value);
            if (!c.offset.empty()) key->WriteBinary("SyncOffset", c.offset.data(), c.offset.size());
        }
        TRealTimeEngine e;
        e.SetMidiDevices(0, 0);
        e.RealTimeEngineCreate();
        const KWWaveStream& s = e.WaveStream;
        EXPECT_EQ(s.GetInputBufferSize(), c.inSize) << c.what;
        EXPECT_EQ(s.GetInputBufferCount(), c.inCount) << c.what;
        EXPECT_EQ(s.GetOutputBufferSize(), c.outSize) << c.what;
        EXPECT_EQ(s.GetOutputBufferCount(), c.outCount) << c.what;
        EXPECT_EQ(s.GetOverdrive(), c.overdrive) << c.what;
        EXPECT_EQ(e.OutDevice[0], c.out0) << c.what;
        EXPECT_EQ(e.OutDevice[3], c.out3) << c.what;
        EXPECT_EQ(e.InDevice[1], c.in1) << c.what;
        EXPECT_EQ(e.GetControllersDevice(), c.controllers) << c.what;
        EXPECT_EQ(e.GetSyncDevice(), c.sync) << c.what;
        EXPECT_EQ(e.GetSyncOffset(), c.syncOffset) << c.what;
    }

    // Written back and read again unchanged.
    {
        TRealTimeEngine e;
        e.OutDevice[5] = NullOutput();
        e.InDevice[2] = NullInput();
        e.WaveStream.SetOutputBuffers(6, 8192);
        e.WaveStream.SetInputBuffers(3, 32768);
        e.WaveStream.SetOverdrive(false);
        e.SetMidiDevices(TestMidi(), -1);
        e.SetSyncOffset(-7.25);
        e.RealTimeEngineDestroy();
    }
    auto key = RegistryKey::Open("WaveStream", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetValueNames().size(), 21u);
    TRealTimeEngine e;
    e.RealTimeEngineCreate();
    EXPECT_EQ(e.OutDevice[5], NullOutput());
    EXPECT_EQ(e.InDevice[2], NullInput());
    EXPECT_EQ(e.WaveStream.GetOutputBufferCount(), 6);
    EXPECT_EQ(e.WaveStream.GetOutputBufferSize(), 8192);
    EXPECT_EQ(e.WaveStream.GetInputBufferCount(), 3);
    EXPECT_EQ(e.WaveStream.GetInputBufferSize(), 32768);
    EXPECT_FALSE(e.WaveStream.GetOverdrive());
    EXPECT_EQ(e.GetControllersDevice(), TestMidi());
    EXPECT_EQ(e.GetSyncDevice(), -1);
    EXPECT_EQ(e.GetSyncOffset(), -7.25);
}

}  // namespace
