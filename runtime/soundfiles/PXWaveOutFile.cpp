/*
 * Creates, appends to and reads back a 16-bit PCM WAVE file through one stdio stream kept open
 * between calls. Open chooses between AcceptExisting, which parses an existing header and records
 * where its two size fields and its data lie, and CreateFresh, which writes a 44-byte header whose
 * sizes are 0. Read, Write and Seek then move a frame cursor inside the data chunk, and
 * UpdateHeader, called by Close when anything was created or written, fills in the real sizes. Any
 * failed seek, write or header update leaves `failed` set for good.
 */
#include "PXWaveOutFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sys/stat.h>

#include "PXRegularFile.h"

// Write and Read pass int16_t buffers straight to fwrite and fread, so the host's byte order must
// already be the file's little-endian order.
static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");

namespace {

void PutLe16(unsigned char* p, uint32_t v) noexcept
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(unsigned char* p, uint32_t v) noexcept
{
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}
uint32_t Le32(const unsigned char* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Read4(std::FILE* f, unsigned char* into) noexcept { return std::fread(into, 1, 4, f) == 4; }

bool WriteLe32At(std::FILE* f, off_t position, uint32_t value) noexcept
{
    unsigned char b[4];
    PutLe32(b, value);
    return fseeko(f, position, SEEK_SET) == 0 && std::fwrite(b, 1, 4, f) == 4;
}

}  // namespace

// Example: 2 channels (frameBytes 4) with data at byte 44 gives (UINT32_MAX - 36) / 4 frames, so
// the RIFF size (36 + data bytes) still fits in 32 bits.
uint32_t PXWaveOutFile::MaxFrames(uint32_t frameBytes, uint64_t dataStart) noexcept
{
    if (frameBytes == 0 || dataStart < 8) return 0;
    // RIFF size = data start - 8 + data bytes, and data bytes, must each fit in 32 bits.
    const uint64_t limit = UINT32_MAX - (dataStart - 8);
    return static_cast<uint32_t>(limit / frameBytes);
}

PXWaveOutFile::PXWaveOutFile(const char* path_, int32_t sampleRate_, int16_t channels_, bool overwrite,
                             bool deferCreate)
    : path(path_ ? path_ : ""), sampleRate(sampleRate_), channels(channels_)
{
    // An invalid rate, channel count or path leaves the writer unopened and not pending, so every
    // later call does nothing.
    if (channels <= 0 || sampleRate <= 0 || path.empty()) return;
    struct stat st;
    // Only a path that stat cannot find is deferred; an existing file is opened at once, even with
    // `deferCreate`.
    if (deferCreate && ::stat(path.c_str(), &st) != 0) {
        pending = true;
        return;
    }
    Open(overwrite);
}

PXWaveOutFile::~PXWaveOutFile() { Close(); }

void PXWaveOutFile::Open(bool overwrite) noexcept
{
    // Only a regular file (or none yet): a pipe or a device would hold the recorder without end.
    if (!PXMayWriteFile(path.c_str())) return;
    // "rb+" opens only a file that already exists and does not truncate it; when the open fails
    // the file is created below.
    file = std::fopen(path.c_str(), "rb+");
    if (file && !overwrite) {
        if (!AcceptExisting()) {
            std::fclose(file);
            file = nullptr;
        }
        return;
    }
    // With `overwrite`, the stream opened for reading is closed first, because "wb+" in
    // CreateFresh reopens the file and empties it.
    if (file) std::fclose(file);
    file = nullptr;
    CreateFresh();
}

bool PXWaveOutFile::CreatePending() noexcept
{
    if (!pending) return IsOpen();
    // The flag is cleared before opening, so a failed creation is not retried and later calls only
    // report IsOpen().
    pending = false;
    // Passing false means a file that appeared since construction is appended to when its header
    // matches, and refused otherwise.
    Open(false);
    return IsOpen();
}

// Checks the existing header field by field; the first mismatch refuses the file.
bool PXWaveOutFile::AcceptExisting() noexcept
{
    std::FILE* f = file;
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    const off_t length = ftello(f);
    if (length < 0 || fseeko(f, 0, SEEK_SET) != 0) return false;

    unsigned char id[4], size[4];
    if (!Read4(f, id) || std::memcmp(id, "RIFF", 4) != 0) return false;
    // The stream now stands right after "RIFF", so this records offset 4, where the RIFF size is
    // stored.
    riffSizePosition = ftello(f);
    if (!Read4(f, size) || !Read4(f, id) || std::memcmp(id, "WAVE", 4) != 0) return false;

    // Skips chunks up to the one named `wanted`, leaving the stream after its size field.
    auto findChunk = [&](const char* wanted, uint32_t& chunkSize) {
        for (;;) {
            if (!Read4(f, id) || !Read4(f, size)) return false;
            chunkSize = Le32(size);
            if (std::memcmp(id, wanted, 4) == 0) return true;
            // A chunk body of odd size is followed by one pad byte; a chunk that would end past
            // the file ends the search.
            const off_t next = ftello(f) + static_cast<off_t>(chunkSize) + static_cast<off_t>(chunkSize & 1u);
            if (next > length || fseeko(f, next, SEEK_SET) != 0) return false;
        }
    };

    uint32_t formatSize = 0;
    // Only a plain 16-byte PCM format chunk is accepted, the same layout WriteFreshHeader
    // produces.
    if (!findChunk("fmt ", formatSize) || formatSize != 16) return false;
    unsigned char format[16];
    if (std::fread(format, 1, sizeof format, f) != sizeof format) return false;
    const uint32_t frameBytes = FrameBytes();
    if (Le16(format) != 1 || Le16(format + 2) != static_cast<uint32_t>(channels) ||
        Le32(format + 4) != static_cast<uint32_t>(sampleRate) ||
        Le32(format + 8) != static_cast<uint32_t>(sampleRate) * frameBytes || Le16(format + 12) != frameBytes ||
        Le16(format + 14) != 16)
        return false;

    uint32_t dataSize = 0;
    if (!findChunk("data", dataSize)) return false;
    // findChunk leaves the stream after the size field, so that field starts 4 bytes earlier;
    // UpdateHeader rewrites it there.
    dataSizePosition = ftello(f) - 4;
    dataStart = ftello(f);
    // A data size larger than the bytes present (a recording cut short) is accepted; the frame
    // count then uses only the bytes actually present.
    const uint64_t present = static_cast<uint64_t>(length - dataStart);
    // Appending writes after the data: a chunk that follows it would be overwritten.
    if (static_cast<uint64_t>(dataSize) + (dataSize & 1u) < present) return false;
    if (static_cast<uint64_t>(dataStart) > UINT32_MAX) return false;
    // Example: dataSize 4000 with only 3000 bytes present and stereo frames of 4 bytes gives 750
    // frames.
    frameCount = static_cast<uint32_t>(std::min<uint64_t>(dataSize, present) / frameBytes);
    frameCount = std::min(frameCount, MaxFrames(frameBytes, static_cast<uint64_t>(dataStart)));
    // `modified` stays false here, so a file that is opened but never written keeps its header
    // untouched on Close.
    currentFrame = 0;
    return fseeko(f, dataStart, SEEK_SET) == 0;
}

bool PXWaveOutFile::CreateFresh() noexcept
{
    file = std::fopen(path.c_str(), "wb+");
    if (!file) return false;
    // A file that was created or emptied is marked modified even with no frames, so Close still
    // writes its sizes and flushes.
    currentFrame = frameCount = 0;
    if (!WriteFreshHeader()) {
        std::fclose(file);
        file = nullptr;
        return false;
    }
    modified = true;
    return true;
}

bool PXWaveOutFile::WriteFreshHeader() noexcept
{
    const uint32_t frameBytes = FrameBytes();
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // Both size fields start at 0 and are filled in by UpdateHeader from the file's length and
    // frameCount.
    PutLe32(h + 4, 0);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, static_cast<uint32_t>(channels));
    PutLe32(h + 24, static_cast<uint32_t>(sampleRate));
    PutLe32(h + 28, static_cast<uint32_t>(sampleRate) * frameBytes);
    PutLe16(h + 32, frameBytes);
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, 0);
    riffSizePosition = 4;
    dataSizePosition = 40;
    dataStart = 44;
    return fseeko(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file) == sizeof h && std::fflush(file) == 0;
}

bool PXWaveOutFile::SeekToFrame(uint32_t frame) noexcept
{
    return fseeko(file, dataStart + static_cast<off_t>(frame) * static_cast<off_t>(FrameBytes()), SEEK_SET) == 0;
}

int PXWaveOutFile::Seek(uint32_t frame) noexcept
{
    if (!file) return -1;
    // Clamping to frameCount keeps the cursor inside the data: writing can extend the data only
    // from its end, leaving no unwritten gap.
    frame = std::min(frame, frameCount);
    if (!SeekToFrame(frame)) {
        failed = true;
        return -1;
    }
    currentFrame = frame;
    return 0;
}

uint32_t PXWaveOutFile::Read(int16_t* buffer, uint32_t n) noexcept
{
    if (!file) return 0;
    const uint32_t frameBytes = FrameBytes();
    const uint32_t k = currentFrame < frameCount ? std::min(frameCount - currentFrame, n) : 0;
    uint32_t got = 0;
    // The explicit seek before each fread also gives the positioning call that stdio requires
    // between a write and a following read on an update stream.
    if (k > 0 && SeekToFrame(currentFrame)) {
        got = static_cast<uint32_t>(std::fread(buffer, frameBytes, k, file));
    }
    // The offset counts int16_t samples, frames times channels, while the length counts bytes.
    // Example: frameCount 100, cursor 90, n 32 reads 10 frames and zeroes the remaining 22.
    std::memset(buffer + static_cast<size_t>(got) * channels, 0, static_cast<size_t>(n - got) * frameBytes);
    currentFrame += got;
    return got;
}

uint32_t PXWaveOutFile::Write(const int16_t* buffer, uint32_t n) noexcept
{
    if (!file) return 0;
    const uint32_t limit = MaxFrames(FrameBytes(), static_cast<uint64_t>(dataStart));
    // Frames past MaxFrames are refused rather than written, and the shortfall sets `failed`
    // below.
    const uint32_t room = currentFrame < limit ? limit - currentFrame : 0;
    const uint32_t wanted = std::min(n, room);
    uint32_t written = 0;
    if (wanted > 0 && SeekToFrame(currentFrame)) {
        written = static_cast<uint32_t>(std::fwrite(buffer, FrameBytes(), wanted, file));
        modified = true;
    }
    if (written < n) failed = true;
    currentFrame += written;
    // Overwriting inside the data leaves the count as it was; writing past the old end raises it
    // to the cursor.
    frameCount = std::max(frameCount, currentFrame);
    return written;
}

void PXWaveOutFile::Truncate() noexcept
{
    if (!file || frameCount == 0) return;
    std::fclose(file);
    file = nullptr;
    // When CreateFresh fails the writer is left unopened.
    CreateFresh();
}

bool PXWaveOutFile::UpdateHeader() noexcept
{
    if (!file) return false;
    // The stream position is saved and restored afterwards, even after a failure, so the next Read
    // or Write continues where it was.
    const off_t here = ftello(file);
    bool ok = here >= 0 && fseeko(file, 0, SEEK_END) == 0;
    const off_t end = ok ? ftello(file) : -1;
    // The RIFF size is taken from the file's real length, not from frameCount, so it also covers
    // anything stored after the data.
    ok = ok && end >= 8 && static_cast<uint64_t>(end - 8) <= UINT32_MAX;
    ok = ok && WriteLe32At(file, riffSizePosition, static_cast<uint32_t>(end - 8));
    ok = ok && WriteLe32At(file, dataSizePosition, frameCount * FrameBytes());
    ok = ok && std::fflush(file) == 0;
    if (here >= 0) ok = fseeko(file, here, SEEK_SET) == 0 && ok;
    if (!ok) failed = true;
    return ok;
}

bool PXWaveOutFile::Close() noexcept
{
    if (!file) return true;
    bool ok = !modified || UpdateHeader();
    // The stream is closed even when the header update failed, and either failure makes the result
    // false.
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (!ok) failed = true;
    return ok;
}
