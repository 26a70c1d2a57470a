#pragma once

#include <cstdint>
#include <memory>

#include "PXBufferIterators.h"
#include "WaveFileStats.h"

class DQFunctionTable;
class DQSignal;

// Buffered, looping, variable-rate reading of a WAVE file's 8- or 16-bit PCM data into the
// caller's destinations, one Iterator per destination channel.
//
// The 64 KB buffer holds frames 0 .. L of file data (L = 65536 / frame bytes - 1). Readers use
// positions below L; frame L is the right-hand neighbour for interpolation. Each ordinary refill
// moves frame L to frame 0 and loads frames 1 .. L, so the data advance by L frames per buffer.
// At the end of the data the stream produces silence for ever, or, when looping, the loop delay's
// silence and then the data again from its start. The file is read by the thread that calls Read
// (the audio thread for playback: streaming is the one kind of I/O it does).
//
// One user at a time; nothing here locks, throws or reports. Every operation but the constructor
// and destructor is real-time safe apart from the refill's file read. Data that fits one buffer
// is read once, when the stream is made, and served from memory; and a refill copies a short loop
// in whole periods: so a refill costs at most one buffer's read or copy, whatever the loop's length.
template <class Iterator>
class PXSoundfileStream {
public:
    using Value = typename Iterator::Value;
    static constexpr uint32_t kBufferBytes = 65536;

    // `stats` should come from GetWaveInfo and be valid; a record that is not (or a file that
    // cannot be opened) gives a stream without a file, which reads silence.
    PXSoundfileStream(const char* path, const WaveFileStats& stats);
    PXSoundfileStream(const PXSoundfileStream&) = delete;
    PXSoundfileStream& operator=(const PXSoundfileStream&) = delete;
    ~PXSoundfileStream();

    // Writes `frames` frames to every destination channel the layout serves (file channels F,
    // destination channels D: F = 1, D = 2 duplicates; F >= 2, D = 1 averages the channels (so more than two are mixed to mono);
    // otherwise channel c to destination c below min(F, D)). `rate` 0 or the file's own rate reads
    // frame by frame; any other rate interpolates linearly.
    void Read(Iterator* destinations, int destinationChannels, uint32_t frames, double rate) noexcept;
    // As Read, adding to the destinations (16-bit sums clamped to +/- 32767).
    void ReadAdd(Iterator* destinations, int destinationChannels, uint32_t frames, double rate) noexcept;

    // Starts afresh at `frame` (past the end reads silence, or wraps when looping).
    void Seek(uint32_t frame) noexcept;
    // The reading position in file frames, truncated.
    uint32_t GetPosition() const noexcept;
    bool IsAtEnd() const noexcept { return static_cast<double>(frameCount) <= position; }
    // Take effect at the next refill.
    void SetLoop(bool on) noexcept { loop = on; }
    void SetLoopDelay(uint32_t frames) noexcept { loopDelay = frames; }

    bool HasFile() const noexcept { return fd >= 0; }

private:
    enum class Layout { Direct, MonoToStereo, StereoToMono, ManyToMono };

    template <bool Add>
    void Transfer(Iterator* destinations, int destinationChannels, uint32_t frames, double rate) noexcept;
    template <int Kind, bool Interpolate, bool Add, Layout Shape>
    void Run(Iterator* d, int destinationChannels, uint32_t frames, double step) noexcept;
    template <int Kind>
    static Value Convert(const unsigned char* frame, int channel) noexcept;

    void Fill() noexcept;
    void Wrap() noexcept;
    uint32_t RepeatPeriods(int64_t previousWrap, uint32_t at) noexcept;
    void LoadImage();
    void PreadFrames(unsigned char* into, size_t wanted) noexcept;
    // Silence: 8-bit data is unsigned, so its zero is the byte 128.
    int SilenceByte() const noexcept { return bytesPerSample == 1 ? 0x80 : 0; }
    void ZeroFrames(uint32_t first, uint32_t count) noexcept;
    void ReadFileFrames(uint32_t first, uint32_t count) noexcept;

    bool loop = false;              // wrap to the start of the data at its end
    uint32_t loopDelay = 0;         // silent frames between the end of the data and the restart
    uint32_t lastFrame = 0;         // L
    int32_t channels = 1;           // of the file
    int32_t bytesPerSample = 2;     // 1 or 2
    uint32_t frameBytes = 2;        // bytes per sample x channels
    double bufferPosition = 0.0;    // reading position in the buffer, frames, in [0, L)
    double position = 0.0;          // reading position in the data, file frames
    uint64_t nextFileFrame = 0;     // frame the next refill takes; counts on through silence
    uint32_t frameCount = 0;        // frames of data
    uint32_t dataOffset = 0;        // file offset of frame 0
    double sampleRate = 0.0;        // of the file, Hz
    int fd = -1;                    // the open file, -1 when none
    uint64_t filePosition = 0;      // file offset of the next refill's read
    bool fresh = false;             // frame 0 of the next refill comes from the file
    std::unique_ptr<unsigned char[]> buffer;  // kBufferBytes, frames 0 .. L as stored in the file
    std::unique_ptr<unsigned char[]> image;   // the whole data when it fits one buffer, else null
    uint32_t imageBytes = 0;
};

extern template class PXSoundfileStream<PXInterleavedBufferIterator<int16_t>>;
extern template class PXSoundfileStream<PXInterleavedBufferIterator<float>>;
extern template class PXSoundfileStream<PXIndexedBufferIterator<DQSignal>>;
extern template class PXSoundfileStream<PXIndexedBufferIterator<DQFunctionTable>>;
