#include "PXOfflineExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

#include "DQDynSigContext.h"
#include "DQFlushToZeroGuard.h"
#include "PXDocument.h"
#include "PXEngineSignals.h"
#include "PXIOContraptionPool.h"
#include "PXSampleSlot.h"
#include "PXSoundIn.h"
#include "PXWaveOutFile.h"

namespace {

constexpr int32_t kFileRate = 44100;
constexpr int16_t kFileChannels = 2;

bool IsLength(double v) noexcept { return std::isfinite(v) && v >= 0.0; }

// Puts the song clock and the SoundIn back as they were before the export, however it ends.
class ExportRestore {
public:
    ExportRestore(PXDocument& document_, PXSoundIn* soundIn_) : document(document_), soundIn(soundIn_)
    {
        wasRunning = document.IsClockRunning();
        position = std::trunc(document.GetClockPosition());
        automationOffset = document.GetAutomationOffset();
        if (soundIn) {
            location = soundIn->location.Get();
            active = soundIn->active.Get();
        }
    }
    ~ExportRestore()
    {
        // A running clock goes on from its old whole tick; a stopped one returns to the start.
        if (wasRunning) {
            document.SetClockPosition(position);
        } else {
            document.StopClock();
            document.SetClockPosition(0.0);
        }
        document.SetAutomationOffset(automationOffset);
        if (soundIn) {
            // The changed bit makes the SoundIn seek back there when it plays next.
            soundIn->location.Set(location);
            soundIn->active.Set(active);
        }
    }
    ExportRestore(const ExportRestore&) = delete;
    ExportRestore& operator=(const ExportRestore&) = delete;

private:
    PXDocument& document;
    PXSoundIn* soundIn;      // null unless the SoundIn file kind is exported
    bool wasRunning = false;
    double position = 0.0;  // whole ticks
    double automationOffset = 0.0;  // ticks
    double location = 0.0;  // ms
    bool active = false;
};

void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

void RenderExportFrames(PXDocument& document, int16_t* destination, uint32_t n) noexcept
{
    DQFlushToZeroGuard flushToZero;
    // Sound files asked for in a block are in that block's sound, whatever the disk's speed.
    const PXWaitForSampleLoads offline;
    PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    const uint32_t blocks = n / DQBlockSize;
    for (uint32_t b = 0; b < blocks; ++b) {
        int16_t* out = destination + static_cast<size_t>(b) * DQBlockSize * 2;
        float leftPeak = 0.0f, rightPeak = 0.0f;  // not shown while exporting
        std::lock_guard guard(document.GetContext()->GetLock());
        if (pool && pool->IsInputInUse(0)) {
            if (PXSoundIn* soundIn = pool->GetSoundIn()) soundIn->ProcessInput(nullptr, 0, 0, leftPeak, rightPeak);
        }
        document.ProcessBlock();
        const DQSignal *left = nullptr, *right = nullptr;
        if (pool && pool->GetOutputBuffers(0, left, right)) {
            PXConvertOutput(out, 0, 2, *left, *right, leftPeak, rightPeak);
        } else {
            std::fill(out, out + DQBlockSize * 2, int16_t{0});
        }
    }
}

PXOfflineExport::PXOfflineExport(PXDocument& document_, PXExportProgress& progress_)
    : document(document_), progress(progress_)
{
}

std::optional<uint64_t> PXOfflineExport::AvailableBytes(const std::filesystem::path& directory)
{
    std::error_code error;
    const std::filesystem::space_info info = std::filesystem::space(directory, error);
    if (error || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return static_cast<uint64_t>(info.available);
}

std::optional<double> PXOfflineExport::SoundInFileSeconds()
{
    const PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    if (!pool) return std::nullopt;
    const PXSoundIn* soundIn = pool->GetSoundIn();
    if (!soundIn || !pool->IsInputActive(0) || soundIn->useADC.Get() || !soundIn->fileIsGood.Get())
        return std::nullopt;
    return soundIn->duration.Get() * 0.001;
}

std::string PXOfflineExport::SoundInDurationText(double seconds)
{
    char number[64];
    std::snprintf(number, sizeof number, "%0.2f", seconds);
    return std::string("SoundIn file duration is ") + number + " seconds";
}

bool PXOfflineExport::HasRoomFor(const std::string& fileName, uint64_t recordFrames) const
{
    if (recordFrames > PXWaveOutFile::MaxFrames(kPXExportFrameBytes, kPXExportHeaderBytes)) return false;
    std::filesystem::path directory = std::filesystem::path(fileName).parent_path();
    if (directory.empty()) directory = ".";
    const std::optional<uint64_t> available = spaceQuery ? spaceQuery(directory) : AvailableBytes(directory);
    if (!available) return true;
    // The file being replaced gives its bytes back when the writer empties it.
    uint64_t room = *available;
    std::error_code error;
    if (std::filesystem::is_regular_file(fileName, error)) {
        const std::uintmax_t size = std::filesystem::file_size(fileName, error);
        if (!error) room += static_cast<uint64_t>(size);
    }
    return PXExportBytesNeeded(recordFrames) <= room;
}

bool PXOfflineExport::ChunkDone()
{
    progressDone += progressStep;
    progress.SetProgress(std::min(progressDone, 1.0));
    progress.ProcessMessages();
    return progress.IsCancelled();
}

PXExportResult PXOfflineExport::Run(const PXExportRequest& request)
{
    if (!IsLength(request.lengths.preRoll) || !IsLength(request.lengths.record)) return PXExportResult::InvalidLength;

    const double period = document.GetClockPeriod();
    const bool bars = request.lengths.unitsAreBars;
    const uint64_t preRollFrames = PXExportLengthToFrames(request.lengths.preRoll, bars, period);
    const uint64_t recordFrames = PXExportLengthToFrames(request.lengths.record, bars, period);

    if (!HasRoomFor(request.fileName, recordFrames)) {
        progress.ShowMessage(kNoSpaceMessage, kNoSpaceCaption, PXExportProgress::Icon::Error);
        return PXExportResult::NotEnoughSpace;
    }

    progress.Start(kProgressCaption);
    progress.SetLabels(kPreRollLabel, "");
    progress.ProcessMessages();
    const PXExportResult result = Render(request, preRollFrames, recordFrames);
    progress.Finish();
    return result;
}

PXExportResult PXOfflineExport::Render(const PXExportRequest& request, uint64_t preRollFrames, uint64_t recordFrames)
{
    progressStep = 1.0 / static_cast<double>(PXExportProgressSteps(preRollFrames, recordFrames));
    progressDone = 0.0;
    std::vector<int16_t> buffer(static_cast<size_t>(kPXExportChunkFrames) * 2);

    PXSoundIn* soundIn = nullptr;
    if (request.kind == PXExportKind::SoundInFile) {
        if (const PXIOContraptionPool* pool = PXIOContraptionPool::Existing()) soundIn = pool->GetSoundIn();
    }
    const ExportRestore restore(document, soundIn);
    if (soundIn) {
        soundIn->location.Set(0.0);
        soundIn->active.Set(false);
    }
    document.StartClock();

    // The pre-roll is rendered and thrown away; it ends exactly at the recording's start tick. The
    // clock runs late by that tick for the sequencers' pattern phase, while the automation plays as
    // from the song's start at the first recorded frame, and during the pre-roll as it leads there.
    // The processors start from the values the automation has where the render starts.
    const double period = document.GetClockPeriod();
    const uint64_t preRoll = PXExportRoundPreRoll(preRollFrames);
    const double recordStart = PXExportRecordStartTick(preRoll, period);
    document.SetClockPosition(PXExportPreRollStartTick(preRoll, period));
    document.SetAutomationOffset(recordStart);
    document.ResetProcessorsAtClock();
    bool cancelled = false;
    for (uint64_t chunk = 0; chunk < preRoll / kPXExportChunkFrames && !cancelled; ++chunk) {
        RenderExportFrames(document, buffer.data(), kPXExportChunkFrames);
        cancelled = ChunkDone();
    }
    // The blocks of the pre-roll brought the clock there but for their roundings: the recording
    // starts on the very tick, so that its first sample is the song's first and every tick falls
    // on the sample it falls on without a pre-roll.
    document.SetClockPosition(recordStart);
    if (cancelled) {
        // Nothing was written: a file already at the target stays as it was.
        progress.SetLabels(kCancellingLabel, "");
        progress.SetProgress(1.0);
        return PXExportResult::Cancelled;
    }

    progress.SetLabels(kExportingLabel, request.fileName);
    PXWaveOutFile file(request.fileName.c_str(), kFileRate, kFileChannels, true);
    if (!file.IsOpen()) {
        progress.ShowMessage(kSaveErrorMessage, kSaveErrorCaption, PXExportProgress::Icon::None);
        return PXExportResult::CouldNotCreate;
    }
    if (soundIn) soundIn->active.Set(true);

    // Whole chunks, then the part of one more chunk that completes the recording.
    uint64_t written = 0;
    bool failed = false;
    for (uint64_t chunk = 0; chunk < recordFrames / kPXExportChunkFrames && !cancelled && !failed; ++chunk) {
        RenderExportFrames(document, buffer.data(), kPXExportChunkFrames);
        const uint32_t n = file.Write(buffer.data(), kPXExportChunkFrames);
        written += n;
        failed = n != kPXExportChunkFrames;
        cancelled = ChunkDone();
    }
    if (written < recordFrames && !cancelled && !failed) {
        RenderExportFrames(document, buffer.data(), kPXExportChunkFrames);
        const auto missing = static_cast<uint32_t>(recordFrames - written);
        const uint32_t n = file.Write(buffer.data(), missing);
        written += n;
        failed = n != missing;
        ChunkDone();
    }
    cancelled = progress.IsCancelled();
    if (cancelled) {
        progress.SetLabels(kCancellingLabel, "");
        progress.SetProgress(1.0);
    }
    // Closed before it is deleted, and the header's update is checked like every write.
    failed = !file.Close() || failed || file.HasFailed();
    if (cancelled) {
        RemoveFile(request.fileName);
        return PXExportResult::Cancelled;
    }
    if (failed) {
        // A file cut short must not pass for a whole export.
        RemoveFile(request.fileName);
        progress.ShowMessage(kSaveErrorMessage, kSaveErrorCaption, PXExportProgress::Icon::None);
        return PXExportResult::WriteFailed;
    }
    return PXExportResult::Completed;
}
