#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PXWaveOutFile.h"
#include "WaveFileStats.h"

// What an offline export wrote, read back: whether the file is a 16-bit stereo 44.1 kHz WAVE
// file, its frame count and its samples (interleaved left, right; empty when it is not valid).
struct Exported {
    bool valid = false;
    uint32_t frames = 0;
    std::vector<int16_t> samples;
};

inline Exported ReadExport(const std::string& path)
{
    Exported e;
    WaveFileStats stats;
    GetWaveInfo(path.c_str(), stats);
    e.valid = stats.valid && stats.sampleRate == 44100.0 && stats.channels == 2 && stats.bytesPerSample == 2;
    e.frames = stats.frameCount;
    if (!e.valid) return e;
    PXWaveOutFile file(path.c_str(), 44100, 2, false);
    e.samples.resize(static_cast<size_t>(e.frames) * 2);
    file.Seek(0);
    e.valid = file.Read(e.samples.data(), e.frames) == e.frames;
    return e;
}
