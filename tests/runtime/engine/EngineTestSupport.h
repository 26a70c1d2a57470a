#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DQDynSigContext.h"
#include "DQSignalProcessor.h"
#include "KWAudioClock.h"
#include "KWMidiInput.h"
#include "KWNullAudio.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXDocumentDialogs.h"
#include "PXEngineNotifyTarget.h"
#include "PXStoredDocAppData.h"
#include "PXTestSignalGenerator.h"
#include "RuntimeTypeList.h"
#include "SignalMeasures.h"
#include "TRealTimeEngine.h"
#include "TempDir.h"
#include "WaveStreamTestSupport.h"

namespace enginetest {

using QuietDialogs = PXSilentDocumentDialogs;

// Counts the messages the engine posts, from whatever thread.
struct PostCounter : PXEngineNotifyTarget {
    void PostEngineMessage(uint32_t message) noexcept override
    {
        std::lock_guard guard(mutex);
        messages.push_back(message);
    }
    int Count(uint32_t message)
    {
        std::lock_guard guard(mutex);
        int n = 0;
        for (uint32_t m : messages) n += m == message;
        return n;
    }
    std::mutex mutex;
    std::vector<uint32_t> messages;
};

inline constexpr int64_t kBufferTime = 5'804'988;  // ns: 256 frames at 44.1 kHz

// The single document over the runtime's own types, the engine on the null output device with its
// settings in a private folder (the folder the process had is back after each test), the test MIDI input listed, and every frame the null output plays.
// The null devices run on the manual clock: tests play the engine's buffers by hand (Play...).
class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* config = getenv("XDG_CONFIG_HOME")) processConfig = config;
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        KWNullAudio::ResetHooks();
        KWNullAudio::UseManualClock(true);
        KWNullAudio::SetOutputMonitor([this](const int16_t* samples, uint32_t frames, int channels) {
            std::lock_guard guard(mutex);
            for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i) played.push_back(samples[i]);
            playedChannels = channels;
        });
        KWMidiTestInput::Enable(true);
        PXContraptionFactory::SetTypeList(RegisterRuntimeTestTypes);
        PXDocument::CreateInstance(&dialogs, &appData);
        doc = PXDocument::Instance();
        engine = std::make_unique<TRealTimeEngine>();
        engine->SetMainWindow(&mainWindow);
        engine->InDevice.fill(0);
        engine->OutDevice.fill(0);
        engine->OutDevice[0] = NullOutput();
    }
    void TearDown() override
    {
        // The system clock plays out whatever a test left open.
        KWNullAudio::UseManualClock(false);
        engine.reset();
        delete doc;
        KWNullAudio::ResetHooks();
        KWMidiTestInput::Enable(false);
        if (processConfig)
            setenv("XDG_CONFIG_HOME", processConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // The engine's stream played by hand (see WaveStreamTestSupport.h).
    bool Play(const std::function<bool()>& done) { return PlayUntil(engine->WaveStream, done); }
    void PlayMilliseconds(int milliseconds) { PlayFor(engine->WaveStream, milliseconds); }
    void StopEngine()
    {
        CloseWhilePlaying(engine->WaveStream, [this] { engine->Stop(); });
    }

    int NullOutput() const { return static_cast<int>(engine->WaveStream.GetOutputDeviceNames().size()) - 1; }
    int NullInput() const { return static_cast<int>(engine->WaveStream.GetInputDeviceNames().size()) - 1; }
    int TestMidi() const { return static_cast<int>(engine->GetMidiInputDeviceNames().size()) - 1; }

    PXContraption* Make(const std::string& type) { return doc->NewContraption(type, nullptr); }
    PXContraption* Tone(double frequency, double amplitude, PXContraption* target)
    {
        PXContraption* gen = Make("TestGen");
        auto* p = static_cast<PXTestSignalGenerator*>(gen->GetSignalProcessor());
        p->Amplitude.Set(amplitude);
        p->Frequency.Set(frequency);
        if (target) {
            doc->Connect(gen, 0, target, 0);
            doc->Connect(gen, 0, target, 1);
        }
        return gen;
    }

    // A patch whose SoundOut plays a tone through a pipe that takes three buffer times once when
    // its `slow` is set: the devices play the ring out meanwhile. Three buffers of 256 frames, the
    // devices' ring four periods deep.
    struct SlowOncePipe : DQSignalProcessor {
        explicit SlowOncePipe(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) {}
        void Process() noexcept override
        {
            if (slow.exchange(false)) KWAudioClock::Advance(3 * kBufferTime);
        }
        std::atomic<bool> slow{false};
    };
    SlowOncePipe* PatchWithSlowPipe()
    {
        engine->WaveStream.SetOutputBuffers(3, 256 * 4);
        PXContraption* out = Make("SoundOut");
        Tone(440.0, 0.25, out);
        auto* slow = new SlowOncePipe(doc->GetContext());
        std::lock_guard graph(doc->GetContext()->GetLock());
        doc->GetContext()->Connect(slow, 0, out->GetSignalProcessor(), 0);
        return slow;
    }

    size_t PlayedFrames()
    {
        std::lock_guard guard(mutex);
        return playedChannels ? played.size() / static_cast<size_t>(playedChannels) : 0;
    }
    // Channel `ch` of the frames [first, first + count) played so far, full scale 1.0.
    std::vector<double> Channel(int ch, size_t first, size_t count)
    {
        std::lock_guard guard(mutex);
        std::vector<double> x;
        for (size_t f = first; f < first + count; ++f)
            x.push_back(played[f * static_cast<size_t>(playedChannels) + static_cast<size_t>(ch)] / 32767.0);
        return x;
    }

    TempDir dir;
    std::optional<std::string> processConfig;  // XDG_CONFIG_HOME before the test
    QuietDialogs dialogs;
    PXStoredDocAppData appData;
    PXDocument* doc = nullptr;
    PostCounter mainWindow;
    std::unique_ptr<TRealTimeEngine> engine;
    std::mutex mutex;
    std::vector<int16_t> played;
    int playedChannels = 0;
};

}  // namespace enginetest
