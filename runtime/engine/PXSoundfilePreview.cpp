/*
 * Previews a sound file in one of two ways. It can be mixed into a stream the preview does not
 * own, or played on a stream it opens itself on as many output devices as the file's channels
 * need. Start always stops any earlier preview first. The audio side reads `file` only while it is
 * set and not finished, and NoteEnd posts kPreviewEnded once when the file runs out. Stop detaches
 * the file under the stream lock and frees it after the lock is released.
 */
#include "PXSoundfilePreview.h"

#include <algorithm>
#include <cstring>

#include "DQSignal.h"
#include "PXEngineNotifyTarget.h"
#include "PXEngineRouting.h"
#include "PXStreamLock.h"

void PXSoundfilePreview::Start(PXEngineNotifyTarget* notifyTarget, const char* fileName, const WaveFileStats* stats,
                               bool mixed, const std::array<int, kChannels>& outDevices,
                               KWWaveStream::ProcessClosure ownProcess)
{
    Stop();
    WaveFileStats own;
    // Without stats the file is read into the local `own`, which only has to outlive the
    // FileStream construction below.
    if (!stats) {
        GetWaveInfo(fileName, own);
        stats = &own;
    }
    auto made = std::make_unique<FileStream>(fileName, *stats);

    if (mixed) {
        // Mixed: the running stream is left alone, and only the pointers change, under the lock,
        // so the audio thread sees file, notify and finished together.
        PXStreamLock lock(stream);
        notify = notifyTarget;
        finished = false;
        file = std::move(made);
        ownsStream = false;
        return;
    }

    // The preview opens the stream on the output devices it needs, in channel order.
    stream.Close();
    // Invalid stats assume stereo, and a count of 0 counts as 1.
    const int fileChannels = stats->valid ? std::max(1, stats->channels) : 2;
    // Rounded up to even and capped; e.g. 1 channel needs 2 and 3 channels need 4.
    const int needed = std::min((fileChannels + 1) / 2 * 2, kMaxChannels);
    int assigned = 0, mask = 0, slot = 0;
    for (int c = 0; c < kChannels && assigned < needed; ++c) {
        const int device = outDevices[c];
        if (device == 0) continue;
        // Slots are filled in order, skipping zero devices. E.g. with 4 needed and devices of 2
        // and 8 channels, slot 0 takes 2 and slot 1 takes 2.
        const int count = std::min(PXEvenChannelCount(stream.GetOutputDeviceChannelCount(device)), needed - assigned);
        stream.SetOutputDevices(slot, device);
        stream.SetOutputDeviceChannels(slot, count);
        ownChannels[slot] = count;
        mask |= 1 << slot;
        assigned += count;
        ++slot;
    }
    notify = notifyTarget;
    finished = false;
    file = std::move(made);
    ownsStream = true;
    // The file stays attached and ownsStream set, but the stream is not opened, so Stop finds it
    // inactive.
    if (mask == 0) return;  // no output device: nothing to play through
    stream.SetOutputDeviceMask(mask);
    stream.SetInputDeviceMask(0);
    // No fade-in: the file starts as it is; the fade-out at the end stays.
    stream.SetRampEnds(false);
    stream.SetPrerollUpdates(true);
    stream.SetOnProcess(std::move(ownProcess));
    // The ramp is restored whether Open succeeds or throws, so other opens of the stream keep
    // their fades.
    try {
        stream.Open();
    } catch (...) {
        stream.SetRampEnds(true);
        throw;
    }
    stream.SetRampEnds(true);
}

void PXSoundfilePreview::Stop()
{
    // Only a stream the preview opened is closed; a stream used for mixing keeps running.
    if (ownsStream && stream.IsActive()) stream.Close();
    std::unique_ptr<FileStream> closing;
    {
        PXStreamLock lock(stream);
        closing = std::move(file);
        finished = false;
        notify = nullptr;
    }
    // Closed and freed after the lock: the audio thread never waits for the file system.
    closing.reset();
    ownsStream = false;
}

int PXSoundfilePreview::MakeIterators(int16_t* const* outputs, const std::array<int, kChannels>& slotChannels,
                                      Iterators& its) noexcept
{
    int n = 0;
    for (int slot = 0; slot < kChannels; ++slot) {
        if (!outputs[slot]) continue;
        const int count = slotChannels[slot];
        // Each iterator points at one channel of a slot's interleaved buffer with that slot's
        // channel count as stride; e.g. a 2-channel slot yields offsets 0 and 1, stride 2.
        for (int ch = 0; ch < count && n < kMaxChannels; ++ch) its[n++] = {outputs[slot] + ch, count};
    }
    return n;
}

void PXSoundfilePreview::NoteEnd() noexcept
{
    // Callers have already checked that `file` is non-null.
    if (!file->IsAtEnd()) return;
    // The file is freed on the UI thread (Stop); here it is only no longer read.
    finished = true;
    // The exchange posts the message at most once per Start, even if NoteEnd runs again before
    // Stop.
    if (PXEngineNotifyTarget* target = notify.exchange(nullptr)) target->PostEngineMessage(PXEngineNotifyTarget::kPreviewEnded);
}

void PXSoundfilePreview::MixInto(int16_t* const* outputs, const std::array<int, kChannels>& slotChannels,
                                 int frames) noexcept
{
    if (!file || finished || frames <= 0) return;
    Iterators its;
    const int n = MakeIterators(outputs, slotChannels, its);
    if (n > 0) file->ReadAdd(its, n, static_cast<uint32_t>(frames), DQSampleRate);
    NoteEnd();
}

void PXSoundfilePreview::PlayInto(int16_t* const* outputs, int frames) noexcept
{
    if (frames <= 0) return;
    // Cleared first, so channels beyond the file's and a finished or absent file play silence.
    for (int slot = 0; slot < kChannels; ++slot)
        if (outputs[slot])
            std::memset(outputs[slot], 0, static_cast<size_t>(frames) * static_cast<size_t>(ownChannels[slot]) * sizeof(int16_t));
    if (!file || finished) return;
    Iterators its;
    const int n = MakeIterators(outputs, ownChannels, its);
    // Read writes into the cleared buffers, while MixInto's ReadAdd works on buffers the stream
    // already filled.
    if (n > 0) file->Read(its, n, static_cast<uint32_t>(frames), DQSampleRate);
    NoteEnd();
}
