#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KWAudioDevice.h"

// The ring of device buffers of one wave-stream slot: `count` buffers of size / 4 frames of
// `channels` channels each (16-bit samples), each with the header the device marks done. The
// samples are allocated on the first request after a Setup and live until the next Setup.
class KWWaveBufferQueue {
public:
    // Frees the buffers and stores the new shape. `size` is in bytes of a stereo buffer.
    void Setup(int count, int size, int channels);

    KWAudioBuffer& GetHeader(int index);
    int16_t* GetData(int index);

    int GetCount() const noexcept { return count; }
    int GetChannels() const noexcept { return channels; }
    uint32_t GetFrames() const noexcept { return frames; }
    size_t GetSampleCount() const noexcept { return static_cast<size_t>(frames) * static_cast<size_t>(channels); }

    // Frames 0..255 scaled by k / 256 (truncated toward zero).
    void FadeIn(int index) noexcept;
    // The last 256 frames scaled by 1 - k / 256.
    void FadeOut(int index) noexcept;

private:
    void Allocate();

    int count = 0;
    uint32_t frames = 0;  // per buffer
    int channels = 2;
    std::unique_ptr<KWAudioBuffer[]> headers;
    std::vector<int16_t> samples;  // count x frames x channels
};
