#pragma once

#include <cstdint>

#include "DQSignal.h"
#include "DQVoiceAllocator.h"
#include "NoiseGenerator.h"

// The grid choices of the granulators' "Quant" lists: item index to song-clock ticks per grid
// step (24 ticks per quarter note); 0 is no quantisation.
inline constexpr int DQQuantizeItemCount = 12;
inline constexpr const char* DQQuantizeItemNames[DQQuantizeItemCount] = {
    "[none]", "1", "1/2", "1/2t", "1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32", "1/32t"};
inline constexpr int32_t DQQuantizeItemClocks[DQQuantizeItemCount] = {0, 96, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};

// Ticks per grid step of a list item; an index outside the list gives 0 (no quantisation).
int32_t DQQuantizeClocksForItem(int item) noexcept;
// The list item whose ticks equal `clocks`, or -1 when no item has them.
int DQQuantizeItemForClocks(int32_t clocks) noexcept;

// The song-clock grid that onsets are pulled toward during one block.
struct DQOnsetGrid {
    static constexpr uint32_t kUnlimitedReach = 0x7fffffffu;  // samples: the longest wait there is

    bool active = false;  // quantise in this block
    double amount = 0.0;  // 0..1: how far an onset moves toward its grid point
    double first = 0.0;   // first grid point used, samples from the block start
    double step = 0.0;    // samples between grid points
    uint32_t reach = kUnlimitedReach;  // the farthest a quantised onset goes, samples from the block start

    // The grid for a block that starts at clock `position` (ticks) with `samplesPerTick`.
    // Active only while the clock runs with amount and clocks both non-zero. The first grid point
    // is the first multiple of `clocks` after ceil(position): when ceil(position) itself is on
    // the grid, the point used lies `clocks` ticks later. Values the formulas cannot bear (clocks
    // below 1, a non-positive or non-finite tick length or position) leave the grid inactive; the
    // amount is taken into [0, 1]. `reach` bounds how far onsets are moved (a grain that waits
    // holds its voice all that time).
    static DQOnsetGrid ForBlock(bool running, double amount, int32_t clocks, double position,
                                double samplesPerTick, uint32_t reach = kUnlimitedReach) noexcept;

    // The onset pulled toward the first grid point at or after it: trunc(onset + amount x
    // (g - onset)), at most `reach` (and never before the onset). The onset itself when the grid is
    // inactive.
    uint32_t Quantize(uint32_t onset) const noexcept;
};

// Overlap gain of the grains: 1 / sqrt(D / I) when the mean interval I is at most the mean
// duration D (both in samples), else 1. D from the GrainDuration generator (ms), I from the onset
// generator (samples).
double DQGrainOverlapGain(const NoiseGenerator& durationMs, const NoiseGenerator& onsetSamples) noexcept;
// Shape gain from the AttDecRatio generator: (1 - mean ratio) + 1.
double DQGrainShapeGain(const NoiseGenerator& attDecRatio) noexcept;

// Onset scheduling of the granulators: the samples to the next onset, counted from the start of
// the current block, and the per-block loop that starts grains at the onsets that fall in it.
// The count always advances by at least one sample per onset and never waits longer than
// kMaxWait, so a block starts at most DQBlockSize onsets whatever the intervals drawn.
class DQGrainScheduler {
public:
    static constexpr uint32_t kMaxWait = 0x7fffffffu;  // samples

    uint32_t samplesToNextOnset = 0;  // samples from the start of the current block

    void Reset() noexcept { samplesToNextOnset = 0; }

    // The count after an interval of `samples`: trunc(count + samples), at least count + 1,
    // at most kMaxWait.
    static uint32_t Advance(uint32_t count, double samples) noexcept;

    // A pending wait longer than the longest interval of `onsets` (offset + scale) is redrawn.
    void ShortenWait(NoiseGenerator& onsets) noexcept;

    // One block of onsets. While the count lies inside the block: when fewer than `maxGrains`
    // voices sound and one is free, a voice is allocated and `start` (voice, onset) sets it up
    // with the (quantised) onset and runs it for this block, returning whether it still sounds
    // (a finished one is released at once); otherwise the onset passes without a grain. Either
    // way the count then advances by `drawInterval` () samples. Finally the count moves on to
    // the next block. Audio thread.
    template <typename Voice, typename StartGrain, typename DrawInterval>
    void ScheduleBlock(DQVoiceAllocator<Voice>& voices, int32_t maxGrains, const DQOnsetGrid& grid,
                       StartGrain&& start, DrawInterval&& drawInterval) noexcept
    {
        uint32_t count = samplesToNextOnset;
        while (count < DQBlockSize) {
            if (voices.ActiveCount() < maxGrains) {
                if (Voice* v = voices.Allocate()) {
                    if (!start(*v, grid.Quantize(count))) voices.ReleaseCurrent();
                }
            }
            count = Advance(count, drawInterval());
        }
        samplesToNextOnset = count - DQBlockSize;
    }

    // The same with the intervals drawn from the onset generator, after ShortenWait.
    template <typename Voice, typename StartGrain>
    void ScheduleBlock(DQVoiceAllocator<Voice>& voices, int32_t maxGrains, const DQOnsetGrid& grid,
                       NoiseGenerator& onsets, StartGrain&& start) noexcept
    {
        ShortenWait(onsets);
        ScheduleBlock(voices, maxGrains, grid, start, [&onsets]() noexcept { return onsets.Draw(); });
    }
};
