#pragma once

#include <cstdint>

// The arithmetic of an offline export: the conversions the export dialog applies to its two
// number edits when the kind switches between bars and seconds, the lengths in frames, the
// pre-roll's rounding to whole chunks, the progress steps and the bytes the file needs. Plain
// functions of their arguments; any thread.

inline constexpr double kPXExportTicksPerBar = 96.0;         // four beats of 24 ticks
inline constexpr uint32_t kPXExportChunkFrames = 131072;      // frames rendered between message processing
inline constexpr double kPXExportStartTick = 7680.0;          // 80 bars: where recording starts after a pre-roll
inline constexpr double kPXExportRate = 44100.0;              // frames per second of the exported file
inline constexpr uint64_t kPXExportFrameBytes = 4;            // 16-bit stereo
inline constexpr uint64_t kPXExportHeaderBytes = 44;          // the WAVE header the writer puts first
inline constexpr uint64_t kPXExportSpaceMarginBytes = 2048;   // kept free beyond the file itself

// The lengths as the dialog's two number edits hold them.
struct PXExportEdits {
    double preRoll = 0.0;      // bars or seconds
    double record = 1.0;       // bars or seconds
    bool unitsAreBars = true;  // else seconds
};

// The kind switch: to bars (the pattern kind) or to seconds (timed segment, SoundIn file). Values
// already in the wanted units stay as they are. Results are truncated to thousandths; going to
// seconds, the record length gains one thousandth so that it covers the whole last tick.
// `samplesPerTick` is the document's clock period.
void PXConvertExportEdits(PXExportEdits& edits, bool toBars, double samplesPerTick) noexcept;

// The single conversions behind it. A value that is not a finite non-negative number, or a period
// that is not a finite positive number, gives 0.
double PXExportSecondsToBars(double seconds, double samplesPerTick) noexcept;
double PXExportBarsToPreRollSeconds(double bars, double samplesPerTick) noexcept;
double PXExportBarsToRecordSeconds(double bars, double samplesPerTick) noexcept;

// A length in frames: truncate(bars x 96 x samplesPerTick) or truncate(seconds x 44100). A value
// (or period) that is not a finite non-negative number gives 0; the result is bounded by
// kPXExportMaxFrames so that later sums cannot overflow.
inline constexpr uint64_t kPXExportMaxFrames = uint64_t{1} << 52;
uint64_t PXExportLengthToFrames(double value, bool unitsAreBars, double samplesPerTick) noexcept;

// A pre-roll of more than 0 frames grows to the next whole number of chunks above it (one chunk
// exactly becomes two); 0 stays 0.
uint64_t PXExportRoundPreRoll(uint64_t preRollFrames) noexcept;
// The clock position at which a rounded pre-roll starts, so that recording starts at tick 7680;
// 0 without a pre-roll.
double PXExportPreRollStartTick(uint64_t roundedPreRollFrames, double samplesPerTick) noexcept;
// The clock position at which recording starts: 7680 after a pre-roll, 0 without one.
double PXExportRecordStartTick(uint64_t roundedPreRollFrames, double samplesPerTick) noexcept;
// Progress steps of an export: (pre-roll + record) / chunk + 1, with the pre-roll before rounding.
uint64_t PXExportProgressSteps(uint64_t preRollFrames, uint64_t recordFrames) noexcept;
// Bytes the recording needs on its drive: the header, 4 bytes per frame and the margin.
uint64_t PXExportBytesNeeded(uint64_t recordFrames) noexcept;
