#pragma once

#include <cstdint>
#include <memory>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXSoundfileStream.h"
#include "WaveFileStats.h"

// Input channel 0: the processor of the SoundIn contraption, owned by the I/O pool and lent to at
// most one contraption. No inlets, outlets 0 (left) and 1 (right). Its own Process does nothing:
// before every block the engine (or the offline export) calls ProcessInput, which fills the
// outlets from the device input or from the input file.
class PXSoundIn : public DQSignalProcessor {
public:
    using Stream = PXSoundfileStream<PXIndexedBufferIterator<DQSignal>>;

    PXSoundIn();
    ~PXSoundIn() override;

    // Under the graph lock, any thread: the input file's
    // play position back at its start ("Location" 0, taken at the next block it plays); whether it
    // plays stays as it is.
    void Reset() noexcept override;
    void Process() noexcept override {}
    DQPropertyTable* GetPropertyTable() override;
    // Reopens the input file (which stops playback). UI thread under the graph lock.
    void PropertiesChanged() override;

    // Fills the outlets for one block. `source`: interleaved 16-bit device frames of
    // `channelCount` samples, the left one at `channelOffset`, or null when the channel has no
    // device. Peaks are 0..1. Audio thread under the graph lock, or the export on the UI thread.
    void ProcessInput(const int16_t* source, int channelOffset, int channelCount, float& leftPeak,
                      float& rightPeak) noexcept;
    void GetOutletBuffers(DQSignal*& left, DQSignal*& right) noexcept;
    // Back to the defaults when the pool takes the processor back; the stream is closed. UI thread.
    void ResetToDefaults();
    // Reopens "InputFile". UI thread under the graph lock.
    void OpenInputFile();

    // A file opened ahead of its installation: the header read and the stream made on the UI
    // thread without the graph lock, so that the audio thread never waits for the disk.
    struct OpenedFile {
        WaveFileStats stats;
        std::unique_ptr<Stream> stream;  // null unless the file is a usable sound file
    };
    static OpenedFile OpenFileAhead(const char* name);
    // Makes `file` the input file (playback stops; position 0). The stream it replaces comes back
    // in `file`, for the caller to free after the lock. UI thread under the graph lock.
    void InstallInputFile(OpenedFile& file);

    bool UsesDevice() const noexcept { return useADC.Get(); }
    const WaveFileStats& GetFileStats() const noexcept { return stats; }

    DQBoolProperty useADC{true};         // "UseADC": the outlets carry the device input, else the file
    DQCStringProperty inputFile;         // "InputFile": path of the input file
    DQBoolProperty fileIsGood{false};    // "FileIsGood": the file was accepted and a stream is open
    DQBoolProperty active{false};        // "Active": the file is playing
    DQBoolProperty loop{false};          // "Loop": playback wraps at the end
    DQDoubleProperty loopDelay{0.0};     // "LoopDelay": silence between passes, ms
    DQBoolProperty autoRewind{false};    // "AutoRewind": start from 0, and return there at the end
    DQDoubleProperty location{0.0};      // "Location": playing position, ms
    DQDoubleProperty duration{0.0};      // "Duration": length of the file, ms

private:
    void ProcessFile(float& leftPeak, float& rightPeak) noexcept;
    // Milliseconds as a frame count of the file, bounded to what a frame number can hold.
    uint32_t MillisecondsToFrames(double ms) const noexcept;

    DQStaticPropertyTable table;
    WaveFileStats stats;                // header of the open input file
    std::unique_ptr<Stream> stream;     // null when no file is open
};
