#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DQSignal.h"
#include "KWMidiIn.h"
#include "KWWaveStream.h"
#include "MeterSnapshot.h"
#include "PXBlockTimingRecorder.h"
#include "PXEngineChannels.h"
#include "PXEngineMidiInputs.h"
#include "PXEngineNotifyTarget.h"
#include "PXEngineSettings.h"
#include "PXMeterRing.h"
#include "PXSoundfilePreview.h"
#include "PXSyncChase.h"
#include "WaveFileStats.h"

// Connects the patch to the audio and MIDI devices: maps the sixteen channels of the I/O pool
// onto the wave stream's device slots, runs the document block by block on the stream's output
// thread, follows MIDI clock, routes the controllers input to the MIDI control server, keeps the
// level meters with a ring of time-stamped snapshots for the main window, and plays sound files
// for the sound-file dialog's preview. The engine is the face of small owners that do each job:
// PXEngineSettings (the settings store), PXEngineChannels (channels onto stream slots),
// PXEngineMidiInputs (the two MIDI inputs), PXSoundfilePreview and PXMeterRing.
//
// Threads: every public operation but the audio-thread ones below belongs to the user-interface
// thread, which must not call Start, Stop, RestartIfDevicesChanged or the preview operations
// while it holds the graph lock (the output thread may be waiting for that lock). Lock order on
// the audio thread: stream, graph, MIDI control server.
class PXDocument;
class PXIOContraptionPool;

class TRealTimeEngine {
public:
    static constexpr int kChannels = 8;
    static constexpr int kRingSize = PXMeterRing::kRingSize;                  // snapshots
    static constexpr int kSnapshotInterval = PXMeterRing::kSnapshotInterval;  // blocks between snapshots
    static constexpr double kBlockMilliseconds = 5.804988662131519;  // 256 frames at 44100 Hz
    static constexpr int kMaxPreviewChannels = PXSoundfilePreview::kMaxChannels;  // device channels a preview writes at most
    // Buffer settings from the settings store are kept within what the engine processes: whole
    // blocks, at most as many as the sync period table holds.
    static constexpr int kMinOutputBufferBytes = PXEngineSettings::kMinOutputBufferBytes;
    static constexpr int kMaxOutputBufferBytes = PXEngineSettings::kMaxOutputBufferBytes;
    static constexpr int kDefaultBufferBytes = PXEngineSettings::kDefaultBufferBytes;
    static constexpr int kDefaultBufferCount = PXEngineSettings::kDefaultBufferCount;

    // Lists the audio and MIDI devices. Reads no settings: call RealTimeEngineCreate for that.
    TRealTimeEngine();
    TRealTimeEngine(const TRealTimeEngine&) = delete;
    TRealTimeEngine& operator=(const TRealTimeEngine&) = delete;
    // Closes the stream and both MIDI inputs; writes no settings.
    ~TRealTimeEngine();

    // Reads the device, buffer and MIDI settings from the keys "WaveStream" and "MidiAndSync".
    void RealTimeEngineCreate();
    // Closes the stream and writes the settings back, creating the keys when missing.
    void RealTimeEngineDestroy();

    // ---- audio on and off
    // Opens the devices of the used channels (nothing when no output channel is used) and runs the
    // patch. Raises EWaveOutError / EWaveInError when a device fails; running is set only after.
    bool Start();
    bool Stop();
    bool IsRunning() const noexcept { return running.load(); }
    bool CanEnableAudio() const noexcept { return true; }
    // After every patch edit: restarts when running and the used channels changed.
    void RestartIfDevicesChanged();
    bool IsSoundOutInUse() const noexcept;
    // Why audio runs without a device stream, so nothing is processed (the engine still counts as
    // running): the patch uses no output channel, or none of its output channels has a device;
    // `channel` then gets the first used one (0 SoundOut, c AuxOut c). None while the stream runs,
    // while audio is off, or when neither explains it.
    enum class Silence { None, NoOutputInPatch, NoOutputDevice };
    Silence WhySilent(int& channel) const noexcept;
    // Whether an output buffer was not ready in time since the last call (the status bar shows it
    // in red); a high load that still kept up does not count. Any thread.
    bool TestAndClearOverload() noexcept { return overloadLatch.exchange(false); }
    // Processing time over buffer time, mean of the last five buffers. Any thread.
    double GetCpuLoad() const noexcept { return WaveStream.GetCpuLoad(); }
    // An error the input thread met (the input then stops, the output goes on); once.
    std::optional<EWaveInError> TakeInputThreadError() { return WaveStream.TakeInputThreadError(); }
    // The newest snapshot whose block has started to sound. Takes no lock: the audio thread never
    // waits for the reader. One reader thread (the UI thread).
    MeterSnapshot GetMeterSnapshot();
    // The audio thread's buffer timing since the latest Start: worst buffers with their lock waits
    // and slowest pipes. Read it from one thread (the UI thread, or a bench's main thread).
    PXBlockTimingRecorder& BlockTiming() noexcept { return timing; }
    // Output buffers that were not ready in time, and the output devices' own run-outs, since the
    // latest Start, as the timing above (the stream counts them over its whole life, previews and
    // earlier runs included). Any thread.
    uint64_t GetLateBuffers() const noexcept { return WaveStream.GetUnderrunCount() - lateBuffersAtStart.load(); }
    uint64_t GetDeviceRunOuts() const noexcept { return WaveStream.GetDeviceXrunCount() - runOutsAtStart.load(); }

    // ---- MIDI
    bool CanEnableMidiControllers() const noexcept;
    bool IsMidiControllersOpen() const noexcept { return midi.IsControllersOpen(); }
    bool OpenMidiControllers();
    bool CloseMidiControllers();
    bool CanChaseSync() const noexcept;
    bool IsSyncInputOpen() const noexcept { return midi.IsSyncOpen(); }
    bool OpenSyncInput();
    bool CloseSyncInput();
    // The settings dialog's choice (-1 = none); reopens what was open.
    void SetMidiDevices(int controllersDevice, int syncDevice);
    int GetControllersDevice() const noexcept { return midi.Controllers().DeviceIndex(); }
    int GetSyncDevice() const noexcept { return midi.Sync().DeviceIndex(); }
    const std::vector<std::string>& GetMidiInputDeviceNames() const noexcept { return midi.Controllers().DeviceNames(); }
    KWMidiIn& ControllersInput() noexcept { return midi.Controllers(); }
    KWMidiIn& SyncInput() noexcept { return midi.Sync(); }
    // Milliseconds subtracted from the play time when following MIDI clock. A value that is not a
    // finite number is refused.
    double GetSyncOffset() const noexcept { return syncOffset.load(); }
    void SetSyncOffset(double milliseconds) noexcept;

    // ---- messages: the main window's target receives kSyncStarted and kSyncStopped; null for none.
    void SetMainWindow(PXEngineNotifyTarget* target) noexcept { mainWindow.store(target); }

    // ---- sound-file preview. `notify` receives kPreviewEnded once when the file has played to its
    // end; it must stay alive until StopSoundfilePreview (or another start) returns. `stats` may be
    // null (the header is read here). Raises EWaveOutError when the preview opens a device that fails.
    void StartSoundfilePreview(PXEngineNotifyTarget* notify, const char* fileName, const WaveFileStats* stats);
    void StopSoundfilePreview();
    bool IsPreviewOwningStream() const noexcept { return preview.OwnsStream(); }

    // ---- audio thread (the wave stream's closures, with the stream lock held)
    void ProcessBuffer(KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                       uint32_t playTime) noexcept;
    void ProcessPreviewBuffer(KWWaveStream& sender, int16_t* const* inputs, int16_t* const* outputs, int frames,
                              uint32_t playTime) noexcept;
    // Makes the document's clock follow MIDI clock for a buffer of `blocks` blocks; fills the
    // period table while chasing. Caller holds the graph lock.
    void ChaseSync(int blocks, uint32_t playTime) noexcept;
    static void ConvertInput(const int16_t* source, int pairOffset, int channels, DQSignal& left, DQSignal& right,
                             float& leftPeak, float& rightPeak) noexcept;
    static void ConvertOutput(int16_t* destination, int pairOffset, int channels, const DQSignal& left,
                              const DQSignal& right, float& leftPeak, float& rightPeak) noexcept;

    // The device stream; the settings dialog sets its buffer properties with the engine stopped.
    KWWaveStream WaveStream;
    // Device list index per input channel (SoundIn, AuxIn1..7) and per output channel (SoundOut,
    // AuxOut1..7); 0 = none. Written by the settings dialog with the engine stopped; an index
    // outside the device list counts as none.
    std::array<int, kChannels> InDevice{};
    std::array<int, kChannels> OutDevice{};

private:
    uint8_t UsedInputs() const noexcept;
    uint8_t UsedOutputs() const noexcept;
    // Device list index per channel, 0 where the setting names no listed device.
    std::array<int, kChannels> ValidInDevices() const noexcept;
    std::array<int, kChannels> ValidOutDevices() const noexcept;
    // Audio thread, graph lock held: block `block` of the device inputs into the SoundIn and
    // AuxIn signals, and of the SoundOut and AuxOut signals into the device outputs.
    void ConvertInputs(PXIOContraptionPool& pool, int16_t* const* inputs, int block) noexcept;
    void ConvertOutputs(PXIOContraptionPool& pool, int16_t* const* outputs, int block) noexcept;

    std::atomic<bool> running{false};          // audio started
    std::atomic<bool> overloadLatch{false};    // an output buffer was late since the last question
    PXEngineChannels channels;                 // built by Start; read by the audio thread while open
    PXMeterRing meters;                        // meters on the audio thread, snapshots handed over lock-free
    PXBlockTimingRecorder timing;              // written by the audio thread, read without a lock
    std::atomic<uint64_t> lateBuffersAtStart{0};  // the stream's counts when the latest Start opened it
    std::atomic<uint64_t> runOutsAtStart{0};
    DQSignal workLeft, workRight;              // sums of output channels sharing a device pair
    PXEngineMidiInputs midi{WaveStream};
    std::atomic<double> syncOffset{0.0};       // ms
    PXEngineSettings settings{WaveStream, InDevice, OutDevice, midi.Controllers(), midi.Sync(), syncOffset};

    bool chasing = false;                              // audio thread while running
    double syncPeriods[PXSyncChase::kMaxBlocks] = {};  // samples per tick per block of the buffer
    int syncPeriodCount = 0;

    std::atomic<PXEngineNotifyTarget*> mainWindow{nullptr};
    PXSoundfilePreview preview{WaveStream};
};
