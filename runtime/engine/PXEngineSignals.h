#pragma once

#include <cstdint>

#include "DQSignal.h"

// Per-block conversions between 16-bit interleaved device buffers and float signals, with the
// meters' peaks. Audio thread.

// Reads one 256-frame block of the stereo pair at `pairOffset` of a buffer with `channels`
// interleaved channels into two signals (s / 32768). Peaks are the largest |s| / 32766
// (a sample of -32768 does not raise them).
void PXConvertInput(const int16_t* source, int pairOffset, int channels, DQSignal& left, DQSignal& right,
                    float& leftPeak, float& rightPeak) noexcept;

// Writes two signals as one block of the pair at `pairOffset`: truncate(x * 32767) clipped to
// +/-32767. Peaks are the largest |sample| / 32768.
void PXConvertOutput(int16_t* destination, int pairOffset, int channels, const DQSignal& left,
                     const DQSignal& right, float& leftPeak, float& rightPeak) noexcept;

// A decaying peak meter value, updated once per block.
inline constexpr float kPXMeterDecay = 0.5952381138f;
inline void PXUpdateMeter(float& meter, float peak) noexcept
{
    meter *= kPXMeterDecay;
    if (peak > meter) meter = peak;
}
