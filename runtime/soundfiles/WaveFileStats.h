#pragma once

#include <cstdint>

class DQFunctionTable;

// The header of a RIFF/WAVE file of PCM samples, as GetWaveInfo reads it. The other fields are
// meaningful only when `valid` is true.
struct WaveFileStats {
    bool valid = false;           // every check passed
    double sampleRate = 0.0;      // frames per second (the file's unsigned 32-bit rate)
    int32_t bytesPerSample = 0;   // 1 for 8-bit (unsigned) data, 2 for 16-bit (signed) data
    int32_t channels = 0;         // 1 .. kMaxChannels
    uint32_t frameCount = 0;      // whole frames of sample data actually present in the file
    uint32_t dataOffset = 0;      // file offset of the first byte of the "data" chunk's contents
};
using PXWaveInfo = WaveFileStats;

// Files with more channels than this are not treated as sound files.
inline constexpr int32_t kWaveMaxChannels = 64;
// Nor files whose rate is above this (frames per second): far above every rate audio is recorded
// at (768 kHz is the highest any interface offers), so that playing one at the system's rate never
// has to read more than 23 of its frames per frame played.
inline constexpr uint32_t kWaveMaxSampleRate = 1000000;

// Reads the header of the WAVE file at `path` into `stats`. Valid only for a regular file holding
// uncompressed PCM of 8 or 16 bits per sample, 1 to 64 channels and a rate of 1 Hz to 1 MHz, with
// a "fmt " chunk of at least 16 bytes and a "data" chunk; the chunks may come in any order. The frame count covers only
// the whole frames the file really holds, whatever the data chunk's size field claims. Never
// throws; a bad or missing file only leaves `valid` false. Any thread.
void GetWaveInfo(const char* path, WaveFileStats& stats) noexcept;

// Loads the file into `table` at DQSampleRate: the points from the file's first frame on, mixed
// to mono, resampled linearly when the file's rate differs; every point after the last one made,
// the guard point included, becomes 0. `stats` (when not null) receives the header. An invalid
// file leaves the table untouched. 8-bit files are read as 16-bit values (x 256); a file of more
// than two channels is mixed to mono by averaging its channels at the stereo level.
void LoadWaveFile(DQFunctionTable& table, const char* path, WaveFileStats* stats);
