#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "PXExportLengths.h"
#include "PXExportProgress.h"

class PXDocument;

// The three kinds of export the dialog offers.
enum class PXExportKind {
    Pattern,       // a number of bars, synchronised to the song clock
    TimedSegment,  // a number of seconds
    SoundInFile,   // the patch fed from the SoundIn's input file, played from its start
};

struct PXExportRequest {
    PXExportKind kind = PXExportKind::Pattern;
    PXExportEdits lengths;  // pre-roll and record as the dialog's edits hold them, with their units
    std::string fileName;   // the WAVE file to write (replaced when it exists)
};

enum class PXExportResult {
    Completed,       // the file holds the whole recording
    Cancelled,       // the user cancelled; a file the export had begun is deleted
    NotEnoughSpace,  // refused before anything was rendered; the dialog stays open
    CouldNotCreate,  // the file could not be created; reported
    WriteFailed,     // a write or the closing header update failed; reported, the file is deleted
    InvalidLength,   // a length that is not a finite non-negative number; nothing done
};

// Renders n / 256 whole blocks of the document into interleaved stereo 16-bit samples: per block
// the SoundIn (when input channel 0 is in use) plays its file or silence, the document processes
// one block, and output channel 0's two signals become truncate(x * 32767) clipped to +/-32767
// (silence when no SoundOut exists). Runs with flush-to-zero set, and waiting for the sound files
// its blocks ask for (PXWaitForSampleLoads). UI thread, audio stopped.
void RenderExportFrames(PXDocument& document, int16_t* destination, uint32_t n) noexcept;

// One offline export, from the lengths the user chose to the finished file: the free-space check,
// the pre-roll, the recording in chunks with progress and cancel, and the restoring of the song
// clock and the SoundIn afterwards. The export dialog makes one per export and calls Run after
// its save dialog returned a file name. UI thread, with the engine stopped.
class PXOfflineExport {
public:
    static constexpr const char* kProgressCaption = "Exporting Wave File...";
    static constexpr const char* kPreRollLabel = "Pre-rolling...";
    static constexpr const char* kExportingLabel = "Exporting to:";
    static constexpr const char* kCancellingLabel = "Cancelling...";
    static constexpr const char* kNoSpaceMessage =
        "There is not enough space on the specified drive to export\rthe file. Reduce the export duration or "
        "select another drive.";
    static constexpr const char* kNoSpaceCaption = "Not enough disk space";
    static constexpr const char* kSaveErrorMessage = "An error occurred while saving the file.\n";
    static constexpr const char* kSaveErrorCaption = "Tessivox";

    // Bytes available to the user in a directory; nullopt when the system cannot tell.
    using SpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path& directory)>;

    PXOfflineExport(PXDocument& document, PXExportProgress& progress);

    PXExportResult Run(const PXExportRequest& request);

    // Replaces the free-space query (tests).
    void SetSpaceQuery(SpaceQuery query) { spaceQuery = std::move(query); }
    // std::filesystem::space of the directory.
    static std::optional<uint64_t> AvailableBytes(const std::filesystem::path& directory);

    // The SoundIn file kind is offered when the SoundIn is in the patch and processed, plays its
    // file rather than the device input, and the file is usable: then the file's duration in
    // seconds, else nullopt. UI thread.
    static std::optional<double> SoundInFileSeconds();
    // "SoundIn file duration is 12.34 seconds".
    static std::string SoundInDurationText(double seconds);

private:
    // Whether the drive of `fileName` can take the recording (a recording longer than a WAVE file
    // can hold never fits). An unknown amount of free space passes.
    bool HasRoomFor(const std::string& fileName, uint64_t recordFrames) const;
    // Steps 8 to 15 of an export: everything between the progress window's start and finish.
    PXExportResult Render(const PXExportRequest& request, uint64_t preRollFrames, uint64_t recordFrames);
    // Advances the progress by one chunk and lets the window handle events; whether cancelled.
    bool ChunkDone();

    PXDocument& document;
    PXExportProgress& progress;
    SpaceQuery spaceQuery;
    double progressStep = 0.0;  // 1 / steps
    double progressDone = 0.0;  // 0..1
};
