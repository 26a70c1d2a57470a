/*
 * Keeps one slot's device buffers as a single block of interleaved 16-bit samples, cut into equal
 * buffers, each with a header pointing at its part. Setup only records the shape. The first
 * GetHeader or GetData after it allocates, so the ring always has the shape of the last Setup.
 * FadeIn and FadeOut ramp the start or the end of one buffer in place.
 */
#include "KWWaveBufferQueue.h"

#include <algorithm>

namespace {
constexpr uint32_t FadeFrames = 256;
}

void KWWaveBufferQueue::Setup(int count_, int size, int channels_)
{
    headers.reset();
    samples = {};
    count = count_;
    // Four bytes per frame of a stereo buffer: a size of 16384 gives 4096 frames, whatever the
    // slot's channel count.
    frames = static_cast<uint32_t>(size / 4);
    channels = channels_;
}

void KWWaveBufferQueue::Allocate()
{
    // Non-null headers mark an allocated ring; later calls keep it and the samples it holds.
    if (headers) return;
    // Whole frames of every channel: a device with an odd channel count gets a buffer that holds
    // frames x channels samples, as the process closure is promised.
    samples.assign(GetSampleCount() * static_cast<size_t>(count), 0);
    headers = std::make_unique<KWAudioBuffer[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        headers[static_cast<size_t>(i)].data = samples.data() + GetSampleCount() * static_cast<size_t>(i);
        headers[static_cast<size_t>(i)].frames = frames;
    }
}

KWAudioBuffer& KWWaveBufferQueue::GetHeader(int index)
{
    Allocate();
    return headers[static_cast<size_t>(index)];
}

int16_t* KWWaveBufferQueue::GetData(int index)
{
    Allocate();
    return headers[static_cast<size_t>(index)].data;
}

void KWWaveBufferQueue::FadeIn(int index) noexcept
{
    // Before allocation there is nothing to fade.
    if (!headers) return;
    int16_t* data = headers[static_cast<size_t>(index)].data;
    const uint32_t n = std::min(FadeFrames, frames);
    for (uint32_t k = 0; k < n; ++k) {
        // Frame 128 gets a gain of 0.5, so a sample of 1001 becomes 500. With fewer than 256
        // frames the ramp stops short of full gain.
        const double gain = k / 256.0;
        for (int c = 0; c < channels; ++c) {
            // Interleaved: channel c of frame k is at k x channels + c.
            int16_t& s = data[k * static_cast<uint32_t>(channels) + static_cast<uint32_t>(c)];
            s = static_cast<int16_t>(s * gain);
        }
    }
}

void KWWaveBufferQueue::FadeOut(int index) noexcept
{
    if (!headers) return;
    int16_t* data = headers[static_cast<size_t>(index)].data;
    const uint32_t n = std::min(FadeFrames, frames);
    const uint32_t first = frames - n;
    for (uint32_t k = 0; k < n; ++k) {
        const double gain = 1.0 - k / 256.0;
        for (int c = 0; c < channels; ++c) {
            int16_t& s = data[(first + k) * static_cast<uint32_t>(channels) + static_cast<uint32_t>(c)];
            s = static_cast<int16_t>(s * gain);
        }
    }
}
