#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

// Writer (and reader) of a 16-bit PCM WAVE file: a 44-byte header ("RIFF", "WAVE", a 16-byte
// "fmt " chunk, "data"), then interleaved little-endian frames. It creates or empties a file, or
// appends to an existing one whose header matches the requested format exactly, and reads back
// what the file holds.
//
// The owner serialises every call (no lock). The caller tests IsOpen() after construction; an
// unopened writer does nothing. Write errors are not silent: Write returns the frames that
// really reached the file, and HasFailed() stays true from the first failed write, seek or
// header update on.
class PXWaveOutFile {
public:
    // `overwrite` false: an existing file is opened for appending when its header matches
    // (16-byte "fmt " chunk of PCM with this rate and channel count, 16 bits, and a "data" chunk
    // that runs to the end of the file); an existing file that does not match leaves the writer
    // unopened and the file untouched. A missing file, or `overwrite` true, creates or empties it
    // with a fresh header. With `deferCreate`, a missing file is not created yet: the writer
    // stays unopened and IsPending() is true until CreatePending().
    PXWaveOutFile(const char* path, int32_t sampleRate, int16_t channels, bool overwrite, bool deferCreate = false);
    PXWaveOutFile(const PXWaveOutFile&) = delete;
    PXWaveOutFile& operator=(const PXWaveOutFile&) = delete;
    // Finishes the header when the file was changed, and closes it.
    ~PXWaveOutFile();

    bool IsOpen() const noexcept { return file != nullptr; }
    // The file did not exist and creation was deferred.
    bool IsPending() const noexcept { return pending; }
    // Creates the deferred file now (or opens it for appending when it has appeared meanwhile
    // with a matching header). True when the writer is then open.
    bool CreatePending() noexcept;

    // current frame = min(frame, frame count). 0 on success.
    int Seek(uint32_t frame) noexcept;
    // Reads up to n frames from the current frame into `buffer`; frames not delivered by the file
    // are set to 0 up to n. Returns the frames read.
    uint32_t Read(int16_t* buffer, uint32_t n) noexcept;
    // Writes n frames at the current frame. Returns the frames written: fewer than n when the
    // file system refuses them or the format's 4 GiB size limit is reached.
    uint32_t Write(const int16_t* buffer, uint32_t n) noexcept;
    // Empties the file (fresh header, no frames) when it holds any frames.
    void Truncate() noexcept;
    // Writes both size fields and flushes the file. False on failure.
    bool UpdateHeader() noexcept;
    // Finishes and closes; false when the header update or the close failed.
    bool Close() noexcept;

    bool HasFailed() const noexcept { return failed; }
    uint32_t GetCurrentFrame() const noexcept { return currentFrame; }
    uint32_t GetFrameCount() const noexcept { return frameCount; }
    int32_t GetSampleRate() const noexcept { return sampleRate; }
    int32_t GetChannels() const noexcept { return channels; }
    const std::string& GetPath() const noexcept { return path; }

    // The most frames a file whose data starts at `dataStart` can hold: both the RIFF and the
    // data size fields are 32-bit.
    static uint32_t MaxFrames(uint32_t frameBytes, uint64_t dataStart) noexcept;

private:
    void Open(bool overwrite) noexcept;
    bool AcceptExisting() noexcept;
    bool CreateFresh() noexcept;
    bool WriteFreshHeader() noexcept;
    bool SeekToFrame(uint32_t frame) noexcept;
    uint32_t FrameBytes() const noexcept { return static_cast<uint32_t>(channels) * 2u; }

    uint32_t currentFrame = 0;  // frame at which the next Read or Write happens
    uint32_t frameCount = 0;    // frames in the data chunk
    std::string path;
    int32_t sampleRate;         // frames per second
    int32_t channels;
    std::FILE* file = nullptr;  // null: unopened
    off_t riffSizePosition = 4;
    off_t dataSizePosition = 40;
    off_t dataStart = 44;
    bool pending = false;       // creation deferred, file missing
    bool modified = false;      // the file was created or written: its header needs finishing
    bool failed = false;        // a write, seek or header update failed
};
