#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXWaveOutFile.h"

// Output channel 0: the processor of the SoundOut contraption, owned by the I/O pool and lent to
// at most one contraption. Inlets 0 (left) and 1 (right), no outlets. Each block it takes its
// inlets, records them into a 44100 Hz 16-bit stereo WAVE file or plays that file back in their
// place, and GetOutputBuffers tells the engine which two signals go to the device.
//
// The recording file is created only when a recording starts: opening a document or choosing a
// file never creates or changes a file. Buffered frames reach the file whenever recording stops,
// the file is closed or changed, the processor is reset or destroyed.
class PXSoundOut : public DQSignalProcessor {
public:
    static constexpr int32_t kFileRate = 44100;
    static constexpr int16_t kFileChannels = 2;
    static constexpr uint32_t kBufferFrames = 16384;
    static constexpr uint32_t kBufferSamples = kBufferFrames * 2;

    // Recorder states ("state", not saved).
    enum State : int32_t { NoFile = -1, Idle = 0, Recording = 1, WaitingForSoundIn = 2, Playing = 3 };
    // "Action" values.
    enum Action : int32_t { Stop = 0, Play = 1, Record = 2 };

    PXSoundOut();
    // Finishes a recording in progress.
    ~PXSoundOut() override;

    // Under the graph lock, any thread: a file playing back
    // starts again from its first frame at the next block; a recording goes on.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    DQPropertyTable* GetPropertyTable() override;
    // Reopens the output file. UI thread under the graph lock.
    void PropertiesChanged() override;

    // The two signals for the device: the file's playback when the last block played it (also
    // the block in which the file ended, so its last frames are heard), else the inlets of the
    // last block (silence before the first). Audio thread or the export, under the graph lock.
    void GetOutputBuffers(const DQSignal*& left, const DQSignal*& right) const noexcept;
    // Back to the defaults, no file (a recording in progress is finished first). UI thread.
    void ResetToDefaults();

    // UI thread under the graph lock: finishes the current file, then opens "OutputFile" (an
    // existing 44100 Hz 16-bit stereo file for appending; a missing one whose directory is
    // writable is created when recording starts). Stops the recorder ("Action" 0).
    void OpenOutputFile();
    void StartPlayback() noexcept;
    // False when the file could not be created or emptied.
    bool StartRecording() noexcept;
    void FlushRecording() noexcept;

    // Whether a file write failed (disk full, the format's size limit) since the last call; a
    // failed write stops the recording. Any thread.
    bool TestAndClearWriteError() noexcept { return writeError.exchange(false); }
    int32_t GetState() const noexcept { return state.Get(); }
    const PXWaveOutFile* GetFile() const noexcept { return file.get(); }

    DQCStringProperty outputFile;       // "OutputFile": path of the recording file
    DQIntProperty action{0};            // "Action": 0 stop, 1 play, 2 record, taken when changed
    DQIntProperty fileMode{0};          // "FileMode": 0 append, 1 overwrite
    DQIntProperty punchMode{0};         // "PunchMode": 0 manual, 1 SoundIn sync, 2 timed
    DQIntProperty recordDuration{300};  // "RecordDuration": timed recording length, s

    DQIntProperty state{NoFile};        // recorder state (not registered)
    DQDoubleProperty position{0.0};     // file position, ms (not registered)
    DQDoubleProperty length{0.0};       // file length, ms (not registered)

private:
    void RecordBlock(bool& stop, bool soundInPlaying) noexcept;
    void PlayBlock(bool& stop) noexcept;
    bool WriteFrames(uint32_t frames) noexcept;
    // Flushes a recording in progress and closes the file.
    void CloseFile() noexcept;

    DQStaticPropertyTable table;
    const DQSignal* left = &DQSilentSignal;   // inlet signals of the last block
    const DQSignal* right = &DQSilentSignal;
    DQSignal playLeft;                        // the file's playback
    DQSignal playRight;
    bool playedBlock = false;                 // the last block filled the playback signals
    std::unique_ptr<PXWaveOutFile> file;      // null when no file is chosen or usable
    uint32_t frameCounter = 0;                // frames recorded since the start, or of the last read
    std::unique_ptr<int16_t[]> samples;       // kBufferSamples, interleaved left and right
    int32_t bufferIndex = 0;                  // in samples
    std::atomic<bool> writeError{false};
};
