#include "PXGranularDelay.h"

#include <algorithm>
#include <cmath>

bool PXTakeGrainRange(DQRangeProperty& property, NoiseGenerator& draws, const PXGrainRangeLimits& limits,
                      bool milliseconds) noexcept
{
    if (!property.TakeChanged()) return false;
    const DQRange r = property.Get();
    const double low = WorkingValue(r.low, limits.min, limits.max, limits.initial.low);
    const double high = WorkingValue(r.high, limits.min, limits.max, limits.initial.high);
    if (milliseconds)
        draws.SetRangeMilliseconds(low, high);
    else
        draws.SetRange(low, high);
    return true;
}

float PXGranularFeedbackGain(double feedback, const NoiseGenerator& amplitude, const NoiseGenerator& pitch) noexcept
{
    // Normalised log rates: 0 at a quarter, 1 at four times the recorded speed.
    const auto normalised = [](double rate) { return (std::log10(rate) + 0.60206) / 1.20412; };
    const double nl = normalised(pitch.offset);
    const double nh = normalised(pitch.offset + pitch.scale);
    // The normalised high at half weight plus the normalised low (not the midpoint).
    const double c = std::fabs(0.5 * nh + nl - 0.5);
    const double spread = 0.5 * (nh - nl) + c;
    const double shift = (1.0 - std::exp(-15.0 * spread)) / (1.0 - std::exp(-15.0)) * 0.95 + 0.05;
    const double meanAmplitude = amplitude.offset + 0.5 * amplitude.scale;
    const double amplitudeFactor = 1.0 / (meanAmplitude * 0.9 + 0.1);
    const double gain = 0.95 * WorkingValue(feedback, 0.0, 0.9, 0.0) * amplitudeFactor * shift;
    return std::isfinite(gain) ? static_cast<float>(gain) : 0.0f;
}

double PXGranularHighPassCorner(double shortestGrainMs) noexcept { return (1000.0 / shortestGrainMs) * 2.0 + 50.0; }

double PXGrainStartDelay(double delayMs, uint32_t onset, double durationMs, double rate, bool frozen,
                         uint32_t lineLength) noexcept
{
    constexpr double kBlock = DQBlockSize;
    const double s = 0.001 * durationMs;  // seconds
    double delay = 0.001 * delayMs + onset / DQSampleRate + kBlock / DQSampleRate;
    if (rate > 1.0) {
        const double minimum = frozen ? s * rate + (kBlock / DQSampleRate) * rate
                                      : (kBlock / DQSampleRate) * rate + (rate - 1.0) * s;
        delay = std::max(delay, minimum);
    }

    // The same bounds exactly, in samples, for the lag behind the write point in the block in which
    // the grain starts: n samples read at `rate` from offset i0 of that block, after `waited`
    // samples of whole blocks (in which, frozen, the delay moved on by as much).
    const double n = s * DQSampleRate;
    const double i0 = onset % DQBlockSize;
    const double waited = frozen ? static_cast<double>(onset - onset % DQBlockSize) : 0.0;
    double lag = delay * DQSampleRate - waited;
    double lowest = 0.0;
    if (frozen)
        lowest = rate * (i0 + n) + 2.0;  // the last read and the sample after it before the write point
    else if (rate > 1.0)
        lowest = (rate - 1.0) * (i0 + n) + rate * kBlock + 2.0;  // never past the newest sample
    // A grain read slower than recorded falls further behind while it plays (unless frozen).
    const double growth = frozen ? 0.0 : std::max(0.0, 1.0 - rate) * (i0 + n + kBlock);
    const double highest = static_cast<double>(lineLength) - kBlock - 2.0 - growth;
    lag = std::min(std::max(lag, lowest), highest);
    return (lag + waited) / DQSampleRate;
}

void PXFadeBlock(DQSignal& w, bool fadeOut) noexcept
{
    const float step = 1.0f / DQBlockSize;
    float g = fadeOut ? 1.0f : 0.0f;
    const float increment = fadeOut ? -step : step;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        w[i] *= g;
        g += increment;
    }
}
