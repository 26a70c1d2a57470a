/*
 * Input channel 0's processor. Before each block ProcessInput either converts interleaved device
 * samples into the two outlets or plays the input file through a PXSoundfileStream. File playback
 * follows properties the UI writes: the changed bits of Active and Location are taken once per
 * block, so a start, rewind or seek made between blocks is applied at the next block, which then
 * writes the reached position back to Location. Opening a file is split into OpenFileAhead,
 * without the lock, and InstallInputFile, under it.
 */
#include "PXSoundIn.h"

#include <algorithm>
#include <cmath>

#include "DQPropertyUnits.h"
#include "PXEngineSignals.h"
#include "SoundfilePaths.h"

namespace {

// Largest absolute sample of one block; 0 for a silent block.
float BlockPeak(const DQSignal& s) noexcept
{
    float peak = 0.0f;
    for (uint32_t i = 0; i < DQBlockSize; ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

}  // namespace

PXSoundIn::PXSoundIn() : DQSignalProcessor(nullptr, 0, 2) {}

PXSoundIn::~PXSoundIn() = default;

DQPropertyTable* PXSoundIn::GetPropertyTable()
{
    // The class info is static and thus shared by every PXSoundIn; each instance binds its own
    // properties through table.
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* units = &DQAbstractUnitsInstance;
        c.AddProperty(table, useADC, "UseADC", units, 0.0, 0.0, true);
        c.AddProperty(table, inputFile, "InputFile", units, 0.0, 0.0, true);
        c.AddProperty(table, fileIsGood, "FileIsGood", units, 0.0, 0.0, true);
        c.AddProperty(table, active, "Active", units, 0.0, 0.0, true);
        c.AddProperty(table, loop, "Loop", units, 0.0, 0.0, true);
        c.AddProperty(table, loopDelay, "LoopDelay", units, 0.0, 0.0, true);
        c.AddProperty(table, autoRewind, "AutoRewind", units, 0.0, 0.0, true);
        c.AddProperty(table, location, "Location", units, 0.0, 0.0, true);
        c.AddProperty(table, duration, "Duration", units, 0.0, 0.0, true);
    });
}

void PXSoundIn::PropertiesChanged()
{
    // Every property change reopens the file, which stops playback.
    OpenInputFile();
    inputFile.ClearChanged();
}

void PXSoundIn::GetOutletBuffers(DQSignal*& left, DQSignal*& right) noexcept
{
    left = &OutletBuffer(0);
    right = &OutletBuffer(1);
}

void PXSoundIn::ResetToDefaults()
{
    useADC.Set(true);
    inputFile.Set("");
    fileIsGood.Set(false);
    active.Set(false);
    loop.Set(false);
    autoRewind.Set(false);
    loopDelay.Set(0.0);
    location.Set(0.0);
    duration.Set(0.0);
    stream.reset();
}

void PXSoundIn::Reset() noexcept
{
    // Setting Location marks it changed, so the next block that plays seeks to frame 0.
    if (stream) location.Set(0.0);
}

void PXSoundIn::OpenInputFile()
{
    OpenedFile file = OpenFileAhead(inputFile.Get());
    InstallInputFile(file);
}

PXSoundIn::OpenedFile PXSoundIn::OpenFileAhead(const char* name)
{
    OpenedFile file;
    // A null or empty name gives an OpenedFile with a null stream, which InstallInputFile treats
    // as no file.
    if (!name || !*name) return file;
    const std::string path = SoundfilePaths::PortableName(name);
    GetWaveInfo(path.c_str(), file.stats);
    // A file whose header is not valid gets no stream, so FileIsGood stays false after
    // installation.
    if (file.stats.valid) file.stream = std::make_unique<Stream>(path.c_str(), file.stats);
    return file;
}

void PXSoundIn::InstallInputFile(OpenedFile& file)
{
    // After the swap, file holds the old stream, for the caller to free outside the lock.
    stream.swap(file.stream);
    stats = file.stats;
    // A failed open leaves FileIsGood and Active false, while Duration and Location keep their
    // previous values.
    fileIsGood.Set(false);
    active.Set(false);
    if (!stream) return;
    // For example, 88200 frames at 44100 Hz gives 2000 ms.
    duration.Set(stats.frameCount / stats.sampleRate * 1000.0);
    location.Set(0.0);
    // The stream already starts at frame 0, so the changed bit is cleared to avoid a needless seek
    // at the next block.
    location.ClearChanged();
    fileIsGood.Set(true);
}

uint32_t PXSoundIn::MillisecondsToFrames(double ms) const noexcept
{
    const double frames = 0.001 * ms * stats.sampleRate;
    // Zero, negative and NaN all fail this test and give 0 frames.
    if (!(frames > 0.0)) return 0;  // also NaN
    // For example, 1e8 ms at 48000 Hz is 4.8e9 frames, which is capped rather than converted past
    // the uint32_t range.
    if (frames >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(frames);
}

void PXSoundIn::ProcessInput(const int16_t* source, int channelOffset, int channelCount, float& leftPeak,
                             float& rightPeak) noexcept
{
    DQSignal& L = OutletBuffer(0);
    DQSignal& R = OutletBuffer(1);
    // With UseADC off the device samples are ignored even when present.
    if (!useADC.Get()) {
        ProcessFile(leftPeak, rightPeak);
        return;
    }
    // A frame must hold the pair at the offset.
    if (!source || channelCount < 2 || channelOffset < 0 || channelOffset + 2 > channelCount) {
        leftPeak = rightPeak = 0.0f;
        L.Fill(0.0f);
        R.Fill(0.0f);
        return;
    }
    PXConvertInput(source, channelOffset, channelCount, L, R, leftPeak, rightPeak);
}

void PXSoundIn::ProcessFile(float& leftPeak, float& rightPeak) noexcept
{
    DQSignal& L = OutletBuffer(0);
    DQSignal& R = OutletBuffer(1);
    // TakeChanged runs first, so Active's changed bit is consumed every block; only a change that
    // leaves Active on, with a stream and AutoRewind, rewinds to 0.
    if (active.TakeChanged() && active.Get() && stream && autoRewind.Get()) location.Set(0.0);
    if (!active.Get() || !stream) {
        leftPeak = rightPeak = 0.0f;
        L.Fill(0.0f);
        R.Fill(0.0f);
        return;
    }
    stream->SetLoop(loop.Get());
    // Loop and LoopDelay are reapplied every block, so edits take effect at the next block.
    stream->SetLoopDelay(MillisecondsToFrames(loopDelay.Get()));
    // The seek is capped at the file's end: 5000 ms in an 88200-frame file at 44100 Hz is 220500
    // frames, sought to 88200.
    if (location.TakeChanged()) stream->Seek(std::min(MillisecondsToFrames(location.Get()), stats.frameCount));

    PXIndexedBufferIterator<DQSignal> out[2] = {{&L, 0}, {&R, 0}};
    stream->Read(out, 2, DQBlockSize, DQSampleRate);

    // With AutoRewind, Location 0 keeps its changed bit, so the next start seeks back; otherwise
    // Location shows Duration and no seek is pending.
    if (stream->IsAtEnd() && !loop.Get()) {
        active.Set(false);
        if (autoRewind.Get()) {
            location.Set(0.0);
        } else {
            location.Assign(duration);
            location.ClearChanged();
        }
    } else if (!location.IsChanged()) {
        // A seek written meanwhile by the window keeps its changed bit for the next block.
        const double ms = std::min(stream->GetPosition() / stats.sampleRate * 1000.0, duration.Get());
        location.Set(ms);
        location.ClearChanged();
    }
    // Peaks are measured on the outlets after the stream has filled them.
    leftPeak = BlockPeak(L);
    rightPeak = BlockPeak(R);
}
