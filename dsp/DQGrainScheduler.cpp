#include "DQGrainScheduler.h"

#include <cmath>

int32_t DQQuantizeClocksForItem(int item) noexcept
{
    return item >= 0 && item < DQQuantizeItemCount ? DQQuantizeItemClocks[item] : 0;
}

int DQQuantizeItemForClocks(int32_t clocks) noexcept
{
    for (int i = 0; i < DQQuantizeItemCount; ++i)
        if (DQQuantizeItemClocks[i] == clocks) return i;
    return -1;
}

DQOnsetGrid DQOnsetGrid::ForBlock(bool running, double amount, int32_t clocks, double position,
                                  double samplesPerTick, uint32_t reach) noexcept
{
    DQOnsetGrid grid;
    grid.reach = reach < kUnlimitedReach ? reach : kUnlimitedReach;
    if (!running || amount == 0.0 || clocks == 0) return grid;
    // A grid the arithmetic cannot bear (a negative or NaN step, a clock beyond any count of
    // ticks) would never let an onset reach its grid point: no quantisation then.
    if (clocks < 1 || !(samplesPerTick > 0.0) || !std::isfinite(samplesPerTick) || !std::isfinite(position) ||
        std::fabs(position) > 9.0e15)
        return grid;

    const double t = std::ceil(position);
    const int64_t ti = static_cast<int64_t>(t);
    int64_t r = ti % clocks;
    if (r < 0) r += clocks;
    grid.first = static_cast<double>(clocks - r) * samplesPerTick + (t - position) * samplesPerTick;
    grid.step = clocks * samplesPerTick;
    if (!std::isfinite(grid.first) || !std::isfinite(grid.step)) {
        grid.active = false;
        return grid;
    }
    grid.amount = amount > 1.0 ? 1.0 : (amount > 0.0 ? amount : 0.0);  // NaN gives 0
    grid.active = grid.amount != 0.0;
    return grid;
}

uint32_t DQOnsetGrid::Quantize(uint32_t onset) const noexcept
{
    if (!active) return onset;
    const double o = onset;
    double g = first;
    if (o > g) {
        // Grid points are added one by one as long as that takes at most a block's worth of
        // additions; a longer way (an absurd tempo, a far onset) is crossed in one jump.
        const double steps = std::ceil((o - g) / step);
        if (step >= 1.0 && steps <= DQBlockSize) {
            while (o > g) g += step;
        } else {
            g += steps * step;
            if (o > g) g += step;
        }
    }
    const double q = std::trunc(o + amount * (g - o));
    if (!(q >= o) || onset >= reach) return onset;
    return q < reach ? static_cast<uint32_t>(q) : reach;
}

double DQGrainOverlapGain(const NoiseGenerator& durationMs, const NoiseGenerator& onsetSamples) noexcept
{
    const double d = 0.001 * (durationMs.offset + 0.5 * durationMs.scale) * DQSampleRate;
    double i = onsetSamples.offset + 0.5 * onsetSamples.scale;
    if (!(i >= 1.0)) i = 1.0;  // onsets never come closer than a sample apart
    return i <= d ? 1.0 / std::sqrt(d / i) : 1.0;
}

double DQGrainShapeGain(const NoiseGenerator& attDecRatio) noexcept
{
    return (1.0 - (attDecRatio.offset + 0.5 * attDecRatio.scale)) + 1.0;
}

uint32_t DQGrainScheduler::Advance(uint32_t count, double samples) noexcept
{
    const double next = std::trunc(count + samples);
    if (!(next >= count + 1.0)) return count + 1;  // also a NaN interval
    return next < kMaxWait ? static_cast<uint32_t>(next) : kMaxWait;
}

void DQGrainScheduler::ShortenWait(NoiseGenerator& onsets) noexcept
{
    if (onsets.offset + onsets.scale < samplesToNextOnset) {
        const double d = std::trunc(onsets.Draw());
        samplesToNextOnset = d >= 0.0 ? (d < kMaxWait ? static_cast<uint32_t>(d) : kMaxWait) : 0;
    }
}
