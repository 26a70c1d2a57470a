#pragma once

#include <cstdint>

// Destination iterators of PXSoundfileStream: plain values that the stream advances in place as it
// writes, one iterator per destination channel.

// Samples of one channel inside an interleaved buffer: store at the pointer, then step by the
// stride (in samples). A stereo buffer is addressed by two iterators with stride 2, the second
// one sample after the first.
template <class T>
struct PXInterleavedBufferIterator {
    using Value = T;

    T* pointer;      // next sample to write
    int32_t stride;  // samples between one frame's sample and the next frame's

    void Store(T v) noexcept
    {
        *pointer = v;
        pointer += stride;
    }
    void Accumulate(T v) noexcept;
};

// 16-bit sums stop at +/- 32767 (not -32768, so that the range is symmetric).
template <>
inline void PXInterleavedBufferIterator<int16_t>::Accumulate(int16_t v) noexcept
{
    int sum = *pointer + v;
    if (sum > 32767) sum = 32767;
    if (sum < -32767) sum = -32767;
    *pointer = static_cast<int16_t>(sum);
    pointer += stride;
}

template <>
inline void PXInterleavedBufferIterator<float>::Accumulate(float v) noexcept
{
    *pointer += v;
    pointer += stride;
}

// Consecutive points of a buffer with an index operator (a DQSignal block, a DQFunctionTable).
template <class Buffer>
struct PXIndexedBufferIterator {
    using Value = float;

    Buffer* buffer;  // destination
    uint32_t index;  // next point to write

    void Store(float v) noexcept { (*buffer)[index++] = v; }
    void Accumulate(float v) noexcept { (*buffer)[index++] += v; }
};
