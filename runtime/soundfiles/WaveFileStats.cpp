/*
 * Reads 8- or 16-bit PCM WAVE files. GetWaveInfo parses the header and returns the sample rate,
 * sample size, channel count, frame count and data offset, or a record marked invalid.
 * LoadWaveFile uses that record to read the data as 16-bit values with ReadFrames, mixes each
 * frame to one float point, resamples linearly when the file's rate differs from DQSampleRate, and
 * fills the table's points. Files are opened through PXOpenRegularFileStream and closed by
 * FileCloser on every return path.
 */
#include "WaveFileStats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DQFunctionTable.h"
#include "DQSignal.h"
#include "PXRegularFile.h"

namespace {

uint16_t Le16(const unsigned char* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Closes the stream on every return from GetWaveInfo and LoadWaveFile; a null stream is skipped.
struct FileCloser {
    std::FILE* file;
    ~FileCloser()
    {
        if (file) std::fclose(file);
    }
};

bool ReadAt(std::FILE* f, off_t position, void* into, size_t bytes) noexcept
{
    return fseeko(f, position, SEEK_SET) == 0 && std::fread(into, 1, bytes, f) == bytes;
}

// The file's frames [0, frames) as interleaved 16-bit values (8-bit data scaled by 256); frames
// the file fails to deliver are 0.
std::vector<int16_t> ReadFrames(std::FILE* f, const WaveFileStats& stats, uint32_t frames)
{
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(stats.channels);
    std::vector<int16_t> out(samples, 0);
    // On a failed seek every frame is left at 0.
    if (fseeko(f, static_cast<off_t>(stats.dataOffset), SEEK_SET) != 0) return out;
    if (stats.bytesPerSample == 2) {
        std::vector<unsigned char> raw(samples * 2);
        // Only whole samples that arrived are converted; a short read leaves the rest of `out` at
        // 0.
        const size_t got = std::fread(raw.data(), 1, raw.size(), f) / 2;
        // The unsigned 16-bit value converts to int16_t with the same bit pattern, giving the
        // signed sample.
        for (size_t i = 0; i < got; ++i) out[i] = static_cast<int16_t>(Le16(&raw[2 * i]));
    } else {
        std::vector<unsigned char> raw(samples);
        const size_t got = std::fread(raw.data(), 1, raw.size(), f);
        // 8-bit samples are unsigned and centred on 128: byte 0 gives -32768, byte 255 gives
        // 32512.
        for (size_t i = 0; i < got; ++i) out[i] = static_cast<int16_t>((static_cast<int>(raw[i]) - 128) * 256);
    }
    return out;
}

constexpr float kFromShort = 1.0f / 32768.0f;
constexpr float kStereoLevel = 0.76f;

// One frame mixed to a point at the loader's level: mono as it is, stereo (L + R) x 0.76, more
// channels their mean at the level of a stereo pair.
float MixFrame(const int16_t* frame, int channels) noexcept
{
    if (channels == 1) return frame[0] * kFromShort;
    if (channels == 2) return (frame[0] * kFromShort + frame[1] * kFromShort) * kStereoLevel;
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += frame[c];
    // Example: four channels each at 16384 sum to 65536, which is 2.0 after kFromShort, times 1.52
    // / 4 gives 0.76, the same as a stereo pair at 16384.
    return sum * kFromShort * (2.0f * kStereoLevel / static_cast<float>(channels));
}

float MixInterpolated(const int16_t* a, const int16_t* b, float f, int channels) noexcept
{
    float sum = 0.0f;
    // Each channel is interpolated first and then the channels are summed, so the same scale
    // factors as in MixFrame apply to the sum.
    for (int c = 0; c < channels; ++c) sum += a[c] + (b[c] - a[c]) * f;
    if (channels == 1) return sum * kFromShort;
    if (channels == 2) return sum * kFromShort * kStereoLevel;
    return sum * kFromShort * (2.0f * kStereoLevel / static_cast<float>(channels));
}

}  // namespace

void GetWaveInfo(const char* path, WaveFileStats& stats) noexcept
{
    // The record is reset first, so every early return leaves `valid` false.
    stats = WaveFileStats{};
    if (!path || !*path) return;
    FileCloser closer{PXOpenRegularFileStream(path)};
    std::FILE* f = closer.file;
    if (!f) return;
    if (fseeko(f, 0, SEEK_END) != 0) return;
    const off_t length = ftello(f);
    unsigned char riff[12];
    if (length < 12 || !ReadAt(f, 0, riff, sizeof riff)) return;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return;

    // Walk the chunks after the form type, in whatever order they come. The RIFF size field is not
    // trusted (a recording cut short may still hold 0 there): the file's length bounds the walk.
    bool haveFormat = false, haveData = false;
    unsigned char format[16];
    off_t dataStart = 0;
    uint32_t dataSize = 0;
    off_t position = 12;
    // The walk ends once both chunks are found, so chunks after them are never read; the first
    // "fmt " and the first "data" found are the ones used.
    while (position + 8 <= length && !(haveFormat && haveData)) {
        unsigned char header[8];
        if (!ReadAt(f, position, header, sizeof header)) return;
        const uint32_t size = Le32(header + 4);
        const off_t body = position + 8;
        if (!haveFormat && std::memcmp(header, "fmt ", 4) == 0) {
            // A format chunk longer than 16 bytes is accepted, and only its first 16 bytes are
            // read.
            if (size < sizeof format || !ReadAt(f, body, format, sizeof format)) return;
            haveFormat = true;
        } else if (!haveData && std::memcmp(header, "data", 4) == 0) {
            dataStart = body;
            dataSize = size;
            haveData = true;
        }
        position = body + static_cast<off_t>(size) + static_cast<off_t>(size & 1u);  // chunks are word aligned
    }
    if (!haveFormat || !haveData) return;

    const uint16_t formatTag = Le16(format);
    const uint16_t channels = Le16(format + 2);
    const uint32_t rate = Le32(format + 4);
    const uint16_t bits = Le16(format + 14);
    if (formatTag != 1 || channels == 0 || channels > kWaveMaxChannels || rate == 0 || rate > kWaveMaxSampleRate)
        return;
    if (bits != 8 && bits != 16) return;
    // dataOffset is 32 bits wide, so data starting past that range makes the file invalid.
    if (dataStart > static_cast<off_t>(UINT32_MAX)) return;

    const int32_t bytesPerSample = bits / 8;
    const uint64_t frameBytes = static_cast<uint64_t>(bytesPerSample) * channels;
    const uint64_t present = static_cast<uint64_t>(length - dataStart);
    const uint64_t dataBytes = std::min<uint64_t>(dataSize, present);

    stats.sampleRate = static_cast<double>(rate);
    stats.bytesPerSample = bytesPerSample;
    stats.channels = channels;
    // A trailing partial frame is dropped: 1001 data bytes of stereo 16-bit audio give 250 frames.
    stats.frameCount = static_cast<uint32_t>(dataBytes / frameBytes);
    stats.dataOffset = static_cast<uint32_t>(dataStart);
    stats.valid = true;
}

void LoadWaveFile(DQFunctionTable& table, const char* path, WaveFileStats* statsOut)
{
    WaveFileStats own;
    WaveFileStats& stats = statsOut ? *statsOut : own;
    GetWaveInfo(path, stats);
    if (!stats.valid) return;
    FileCloser closer{PXOpenRegularFileStream(path)};
    if (!closer.file) return;

    const uint32_t size = table.Size();
    const int channels = stats.channels;
    float* points = table.Points();
    uint32_t made = 0;

    // Same rate: one point per file frame, up to the table size or the frame count, whichever is
    // smaller.
    if (stats.sampleRate == DQSampleRate) {
        made = std::min(size, stats.frameCount);
        const std::vector<int16_t> s = ReadFrames(closer.file, stats, made);
        for (uint32_t i = 0; i < made; ++i) points[i] = MixFrame(&s[static_cast<size_t>(i) * channels], channels);
    } else {
        // step is file frames per table point. Example: step 0.5 and size 100 want 52 frames; with
        // only 30 in the file, made = min(30 / 0.5, 100) = 60 points.
        const double step = stats.sampleRate / DQSampleRate;
        const uint64_t wanted = static_cast<uint64_t>(static_cast<double>(size) * step) + 2;
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(wanted, stats.frameCount));
        made = static_cast<uint32_t>(std::min<double>(static_cast<double>(frames) / step, size));
        const std::vector<int16_t> s = ReadFrames(closer.file, stats, frames);
        double position = 0.0;
        for (uint32_t p = 0; p < made; ++p, position += step) {
            // The right neighbour of the last frame read is that frame itself: never past the data.
            const uint32_t i = std::min(static_cast<uint32_t>(position), frames - 1);
            const uint32_t next = std::min(i + 1, frames - 1);
            const float f = static_cast<float>(position - i);
            points[p] = MixInterpolated(&s[static_cast<size_t>(i) * channels], &s[static_cast<size_t>(next) * channels],
                                        f, channels);
        }
    }
    // Points from `made` through index `size` are set to 0, so a short file leaves the end of the
    // table silent.
    for (uint32_t i = made; i <= size; ++i) points[i] = 0.0f;
}
