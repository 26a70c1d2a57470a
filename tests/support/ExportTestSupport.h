#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PXWaveOutFile.h"
#include "WaveFileStats.h"

// Reading back what an offline export wrote, for the tests of programs that link the runtime.

// What a written export holds.
struct Exported {
    bool valid = false;  // a 16-bit stereo WAVE file at 44100 Hz
    uint32_t frames = 0;
    std::vector<int16_t> samples;  // interleaved stereo

    // Channel `ch` (0 left, 1 right) of every frame.
    std::vector<int16_t> Channel(int ch) const
    {
        std::vector<int16_t> x;
        x.reserve(frames);
        for (size_t n = 0; n < frames; ++n) x.push_back(samples[2 * n + static_cast<size_t>(ch)]);
        return x;
    }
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
    file.Read(e.samples.data(), e.frames);
    return e;
}
