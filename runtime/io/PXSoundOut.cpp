/*
 * Output channel 0's processor. Each block, Process takes its two inlets and, following Action and
 * the state kept in state (NoFile, Idle, Playing, Recording, WaitingForSoundIn), records them into
 * a PXWaveOutFile or plays that file back. Both directions share one interleaved 16-bit buffer:
 * recording fills it a block at a time and writes it out when full, and playback reads it a buffer
 * at a time. GetOutputBuffers gives the engine either the inlets or the block just played.
 * Position and Length follow the file's frame counters after each block.
 */
#include "PXSoundOut.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include "DQPropertyUnits.h"
#include "PXIOContraptionPool.h"
#include "PXSoundIn.h"
#include "SoundfilePaths.h"

namespace {

// Playback scales by 1/32768, so sample 32767 reads back as about 0.99997.
constexpr float kFromShort = 1.0f / 32768.0f;

// For example, 1.5 becomes 49150.5 and is capped at 32767, and NaN becomes 0; the cast truncates
// toward zero.
int16_t ToSample(float x) noexcept
{
    float v = x * 32767.0f;
    if (!(v == v)) v = 0.0f;  // NaN
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32767.0f) v = -32767.0f;
    return static_cast<int16_t>(v);
}

// A missing file can be created later when its directory exists and is writable.
bool CanCreate(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "take.wav" gives ".", "/take.wav" gives "/", and "a/b/take.wav" gives "a/b"; creating a file
    // needs write and search permission there.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

double FramesToMs(uint32_t frames) noexcept { return frames / static_cast<double>(PXSoundOut::kFileRate) * 1000.0; }

}  // namespace

// The trailing () zero-fills the sample buffer; the processor has two inlets and no outlets.
PXSoundOut::PXSoundOut() : DQSignalProcessor(nullptr, 2, 0), samples(new int16_t[kBufferSamples]()) {}

PXSoundOut::~PXSoundOut() { CloseFile(); }

DQPropertyTable* PXSoundOut::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* units = &DQAbstractUnitsInstance;
        c.AddProperty(table, outputFile, "OutputFile", units, 0.0, 0.0, true);
        c.AddProperty(table, action, "Action", units, 0.0, 0.0, true);
        c.AddProperty(table, fileMode, "FileMode", units, 0.0, 0.0, true);
        c.AddProperty(table, punchMode, "PunchMode", units, 0.0, 0.0, true);
        c.AddProperty(table, recordDuration, "RecordDuration", units, 0.0, 0.0, true);
    });
}

void PXSoundOut::PropertiesChanged()
{
    OpenOutputFile();
    outputFile.ClearChanged();
}

void PXSoundOut::GetOutputBuffers(const DQSignal*& l, const DQSignal*& r) const noexcept
{
    // playedBlock is set only by a block that played the file; otherwise the engine gets the
    // inlets, or silence after ResetToDefaults.
    if (playedBlock) {
        l = &playLeft;
        r = &playRight;
    } else {
        l = left;
        r = right;
    }
}

void PXSoundOut::CloseFile() noexcept
{
    if (!file) return;
    // Samples still buffered from a recording are written before the file is closed.
    if (state.Get() == Recording) FlushRecording();
    if (!file->Close()) writeError = true;
    file.reset();
    bufferIndex = 0;
}

void PXSoundOut::ResetToDefaults()
{
    CloseFile();
    outputFile.Set("");
    action.Set(Stop);
    fileMode.Set(0);
    state.Set(NoFile);
    punchMode.Set(0);
    recordDuration.Set(300);
    position.Set(0.0);
    length.Set(0.0);
    // Point at silence so GetOutputBuffers yields valid signals before Process runs again.
    left = right = &DQSilentSignal;
    playedBlock = false;
}

void PXSoundOut::OpenOutputFile()
{
    CloseFile();
    state.Set(NoFile);
    playedBlock = false;
    // A document or preset never starts the recorder: a file is recorded into only on request.
    action.Set(Stop);
    action.ClearChanged();
    const char* name = outputFile.Get();
    if (!name || !*name) return;
    const std::string path = SoundfilePaths::PortableName(name);
    file = std::make_unique<PXWaveOutFile>(path.c_str(), kFileRate, kFileChannels, false, true);
    // The file is kept if it opened, or if it is still pending and its directory is writable, so
    // it can be created when recording starts.
    if (!file->IsOpen() && !(file->IsPending() && CanCreate(path))) {
        file.reset();
        return;
    }
    length.Set(FramesToMs(file->GetFrameCount()));
    position.Set(0.0);
    state.Set(Idle);
}

void PXSoundOut::StartPlayback() noexcept
{
    if (!file) return;
    frameCounter = 0;
    // frameCounter becomes the number of frames actually read; if the seek fails, a silent buffer
    // with frameCounter 0 makes PlayBlock stop once the file reports its end.
    if (file->IsOpen() && file->Seek(0) == 0)
        frameCounter = file->Read(samples.get(), kBufferFrames);
    else
        std::memset(samples.get(), 0, kBufferSamples * sizeof(int16_t));
    bufferIndex = 0;
}

bool PXSoundOut::StartRecording() noexcept
{
    if (!file) return false;
    // A pending file is created only when recording first starts.
    if (file->IsPending() && !file->CreatePending()) return false;
    if (!file->IsOpen()) return false;
    // FileMode 0 appends after the existing frames; any other value discards them.
    if (fileMode.Get() == 0)
        file->Seek(file->GetFrameCount());
    else
        file->Truncate();
    bufferIndex = 0;
    frameCounter = 0;
    return file->IsOpen();
}

bool PXSoundOut::WriteFrames(uint32_t frames) noexcept
{
    if (frames == 0) return true;
    if (file->Write(samples.get(), frames) == frames) return true;
    writeError = true;
    return false;
}

void PXSoundOut::FlushRecording() noexcept
{
    if (!file || !file->IsOpen()) return;
    // bufferIndex counts samples, two per frame, so 384 buffered samples write 192 frames.
    WriteFrames(static_cast<uint32_t>(bufferIndex / 2));
    bufferIndex = 0;
    if (!file->UpdateHeader()) writeError = true;
}

void PXSoundOut::RecordBlock(bool& stop, bool soundInPlaying) noexcept
{
    // bufferIndex returns to 0 whenever it reaches kBufferSamples, and the block is written at
    // that offset.
    int16_t* out = samples.get() + bufferIndex;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        *out++ = ToSample((*left)[i]);
        *out++ = ToSample((*right)[i]);
    }
    bufferIndex += static_cast<int32_t>(2 * DQBlockSize);
    frameCounter += DQBlockSize;
    if (bufferIndex >= static_cast<int32_t>(kBufferSamples)) {
        const bool written = WriteFrames(kBufferFrames);
        bufferIndex = 0;
        if (!written) stop = true;  // disk full or the format's size limit
    }
    // PunchMode 1 stops when SoundIn no longer plays; 2 stops once frameCounter / kFileRate
    // seconds reach RecordDuration, so the default 300 stops after five minutes.
    switch (punchMode.Get()) {
    case 1:
        if (!soundInPlaying) stop = true;
        break;
    case 2:
        if (frameCounter / static_cast<double>(kFileRate) >= recordDuration.Get()) stop = true;
        break;
    default:
        break;
    }
}

void PXSoundOut::PlayBlock(bool& stop) noexcept
{
    const int16_t* in = samples.get() + bufferIndex;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        playLeft[i] = *in++ * kFromShort;
        playRight[i] = *in++ * kFromShort;
    }
    bufferIndex += static_cast<int32_t>(2 * DQBlockSize);
    const bool fileDone = !file->IsOpen() || file->GetCurrentFrame() == file->GetFrameCount();
    // Stops when the frames read into the buffer are used up and the file is at its end; if the
    // last read gave 100 frames, that happens once bufferIndex / 2 reaches 100.
    if (static_cast<uint32_t>(bufferIndex / 2) >= frameCounter && fileDone) {
        stop = true;
    } else if (bufferIndex >= static_cast<int32_t>(kBufferSamples)) {
        // A used-up buffer is refilled from the file's current position.
        frameCounter = file->IsOpen() ? file->Read(samples.get(), kBufferFrames) : 0;
        bufferIndex = 0;
        if (frameCounter == 0) stop = true;  // the file delivers nothing more
    }
}

// Marking Action changed makes the next Process take Play again, which calls StartPlayback and
// restarts from frame 0; other states are left as they are.
void PXSoundOut::Reset() noexcept
{
    // "Action" Play taken again, as from a document that holds it.
    if (state.Get() == Playing) action.SetChanged();
}

void PXSoundOut::Process() noexcept
{
    left = &InletSignal(0);
    right = &InletSignal(1);
    playedBlock = false;
    // Existing is used because it never creates the pool, while Instance is a UI-thread call.
    const PXIOContraptionPool* pool = PXIOContraptionPool::Existing();
    const PXSoundIn* soundIn = pool ? pool->GetSoundIn() : nullptr;
    const bool soundInPlaying = soundIn && soundIn->active.Get();

    int32_t s = state.Get();
    // Returning here leaves Action's changed bit untaken, while the inlets still pass through.
    if (s == NoFile || !file) return;

    bool stop = false;
    if (action.TakeChanged()) {
        const int32_t a = action.Get();
        // A new command never drops what a running recording still holds.
        if ((a == Play || a == Record) && s == Recording) FlushRecording();
        if (a == Stop) {
            // Stop while Idle does nothing; in any other state it goes through the stop path
            // below.
            if (s != Idle) stop = true;
        } else if (a == Play) {
            s = Playing;
            StartPlayback();
        } else if (a == Record) {
            // After a failed start the state is NoFile, so each later Process returns at its first
            // check until the file is reopened.
            if (!StartRecording()) {
                writeError = true;
                state.Set(NoFile);
                action.Set(Stop);
                action.ClearChanged();
                return;
            }
            // Punch mode 1 waits for SoundIn to start playing before it records.
            s = punchMode.Get() == 1 && !soundInPlaying ? WaitingForSoundIn : Recording;
        }
    }

    if (action.Get() != Stop) {
        if (s == WaitingForSoundIn && soundInPlaying) s = Recording;
        if (s == Recording) RecordBlock(stop, soundInPlaying);
        else if (s == Playing) {
            PlayBlock(stop);
            playedBlock = true;
        }
    }
    state.Set(s);

    position.Set(FramesToMs(file->GetCurrentFrame()));
    length.Set(FramesToMs(file->GetFrameCount()));

    if (stop) {
        // A stop while playing writes nothing; from any other state the buffered samples and the
        // header are written.
        if (s != Playing) FlushRecording();
        action.Set(Stop);
        action.ClearChanged();
        state.Set(Idle);
    }
}
