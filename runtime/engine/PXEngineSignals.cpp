/*
 * Converts between 16-bit interleaved device samples and float signals, one block at a time. The
 * same loop also measures each side's peak for the meters. The input scale (1/32768) differs from
 * the output scale (32767), and so do the peak divisors.
 */
#include "PXEngineSignals.h"

#include <cmath>

namespace {
int16_t Magnitude16(int16_t s) noexcept
{
    // In 16 bits the magnitude of -32768 wraps to itself, which never counts as a peak.
    return static_cast<int16_t>(s < 0 ? static_cast<int16_t>(-s) : s);
}

int16_t ToSample(float x) noexcept
{
    // Truncation moves toward zero: 0.5 gives 16383, -1.0 gives -32767, and 2.0 is clipped to
    // 32767.
    const double v = std::trunc(static_cast<double>(x) * 32767.0);
    // The negated comparison also catches NaN and -infinity; only NaN becomes 0.
    if (!(v > -32767.0)) return v != v ? 0 : -32767;  // NaN becomes silence
    if (v > 32767.0) return 32767;
    return static_cast<int16_t>(v);
}
}  // namespace

void PXConvertInput(const int16_t* source, int pairOffset, int channels, DQSignal& left, DQSignal& right,
                    float& leftPeak, float& rightPeak) noexcept
{
    int16_t peakL = 0, peakR = 0;
    const int16_t* p = source + pairOffset;
    // Each frame advances `channels` samples, and p[0], p[1] are the pair's two samples.
    for (uint32_t i = 0; i < DQBlockSize; ++i, p += channels) {
        left[i] = p[0] / 32768.0f;
        right[i] = p[1] / 32768.0f;
        const int16_t l = Magnitude16(p[0]), r = Magnitude16(p[1]);
        if (l > peakL) peakL = l;
        if (r > peakR) peakR = r;
    }
    // Dividing by 32766 lets a full-scale 32767 read a little above 1.0.
    leftPeak = peakL / 32766.0f;
    rightPeak = peakR / 32766.0f;
}

void PXConvertOutput(int16_t* destination, int pairOffset, int channels, const DQSignal& left,
                     const DQSignal& right, float& leftPeak, float& rightPeak) noexcept
{
    int peakL = 0, peakR = 0;
    int16_t* p = destination + pairOffset;
    for (uint32_t i = 0; i < DQBlockSize; ++i, p += channels) {
        p[0] = ToSample(left[i]);
        p[1] = ToSample(right[i]);
        // ToSample never yields -32768, so the magnitude always fits.
        const int l = p[0] < 0 ? -p[0] : p[0];
        const int r = p[1] < 0 ? -p[1] : p[1];
        if (l > peakL) peakL = l;
        if (r > peakR) peakR = r;
    }
    leftPeak = peakL / 32768.0f;
    rightPeak = peakR / 32768.0f;
}
