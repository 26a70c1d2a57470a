/*
 * Pure arithmetic for an offline export's lengths, with no shared state. Lengths are converted
 * between bars and seconds, turned into frames, and the pre-roll is rounded to whole chunks. The
 * start ticks, progress steps and bytes needed are derived from those frame counts. Invalid inputs
 * give 0 rather than failing.
 */
#include "PXExportLengths.h"

#include <cmath>

namespace {

bool IsLength(double v) noexcept { return std::isfinite(v) && v >= 0.0; }
bool IsPeriod(double p) noexcept { return std::isfinite(p) && p > 0.0; }

// truncate(x) x 0.001 for a finite non-negative x; trunc keeps it a double, so no integer overflow.
double Thousandths(double x) noexcept { return std::trunc(x) * 0.001; }

}  // namespace

double PXExportSecondsToBars(double seconds, double samplesPerTick) noexcept
{
    if (!IsLength(seconds) || !IsPeriod(samplesPerTick)) return 0.0;
    // With 2 seconds at 441 samples per tick: 2 x 44100 x 1000 / (441 x 96) = 2083.33, truncated
    // to 2083, giving 2.083 bars.
    return Thousandths(seconds * kPXExportRate * 1000.0 / (samplesPerTick * kPXExportTicksPerBar));
}

double PXExportBarsToPreRollSeconds(double bars, double samplesPerTick) noexcept
{
    if (!IsLength(bars) || !IsPeriod(samplesPerTick)) return 0.0;
    return Thousandths(bars * kPXExportTicksPerBar * samplesPerTick * 1000.0 / kPXExportRate);
}

double PXExportBarsToRecordSeconds(double bars, double samplesPerTick) noexcept
{
    if (!IsLength(bars) || !IsPeriod(samplesPerTick)) return 0.0;
    // With 1 bar at 441 samples per tick: 96 x 441 x 1000 / 44100 = 960, so 0.961 s; the pre-roll
    // version gives 0.960 s.
    return (std::trunc(bars * kPXExportTicksPerBar * samplesPerTick * 1000.0 / kPXExportRate) + 1.0) * 0.001;
}

void PXConvertExportEdits(PXExportEdits& edits, bool toBars, double samplesPerTick) noexcept
{
    // A switch to the units already in use changes nothing, so repeated switches do not pile up
    // truncation.
    if (toBars == edits.unitsAreBars) return;
    if (toBars) {
        edits.preRoll = PXExportSecondsToBars(edits.preRoll, samplesPerTick);
        edits.record = PXExportSecondsToBars(edits.record, samplesPerTick);
    } else {
        edits.preRoll = PXExportBarsToPreRollSeconds(edits.preRoll, samplesPerTick);
        edits.record = PXExportBarsToRecordSeconds(edits.record, samplesPerTick);
    }
    edits.unitsAreBars = toBars;
}

uint64_t PXExportLengthToFrames(double value, bool unitsAreBars, double samplesPerTick) noexcept
{
    if (!IsLength(value)) return 0;
    double frames = 0.0;
    if (unitsAreBars) {
        if (!IsPeriod(samplesPerTick)) return 0;
        // With 2 bars at 441 samples per tick: 2 x 96 x 441 = 84672 frames.
        frames = std::trunc(value * kPXExportTicksPerBar * samplesPerTick);
    } else {
        frames = std::trunc(value * kPXExportRate);
    }
    // A product that overflows to infinity fails the comparison and is capped as well.
    if (!(frames < static_cast<double>(kPXExportMaxFrames))) return kPXExportMaxFrames;  // also infinity
    return static_cast<uint64_t>(frames);
}

uint64_t PXExportRoundPreRoll(uint64_t preRollFrames) noexcept
{
    if (preRollFrames == 0) return 0;
    // 1 frame becomes 131072, and 131072 becomes 262144.
    return (preRollFrames / kPXExportChunkFrames + 1) * kPXExportChunkFrames;
}

double PXExportPreRollStartTick(uint64_t roundedPreRollFrames, double samplesPerTick) noexcept
{
    if (roundedPreRollFrames == 0 || !IsPeriod(samplesPerTick)) return 0.0;
    // With 262144 frames at 441 samples per tick, the start is 7680 - 594.42 = 7085.58.
    return kPXExportStartTick - static_cast<double>(roundedPreRollFrames) / samplesPerTick;
}

double PXExportRecordStartTick(uint64_t roundedPreRollFrames, double samplesPerTick) noexcept
{
    // Without a pre-roll, recording starts at tick 0.
    return roundedPreRollFrames == 0 || !IsPeriod(samplesPerTick) ? 0.0 : kPXExportStartTick;
}

uint64_t PXExportProgressSteps(uint64_t preRollFrames, uint64_t recordFrames) noexcept
{
    // The + 1 gives a length shorter than one chunk, 0 included, one step.
    return (preRollFrames + recordFrames) / kPXExportChunkFrames + 1;
}

uint64_t PXExportBytesNeeded(uint64_t recordFrames) noexcept
{
    // With 44100 frames: 44 + 176400 + 2048 = 178492 bytes.
    return kPXExportHeaderBytes + recordFrames * kPXExportFrameBytes + kPXExportSpaceMarginBytes;
}
