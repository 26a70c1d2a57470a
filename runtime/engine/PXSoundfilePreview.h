#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "KWWaveStream.h"
#include "PXBufferIterators.h"
#include "PXSoundfileStream.h"
#include "WaveFileStats.h"

class PXEngineNotifyTarget;

// Plays a sound file through the outputs for the sound-file dialog: mixed into the running
// engine's output, or on the wave stream opened for it alone (on the output devices it needs, in
// channel order, without a fade-in). The dialog hears once when the file has played to its end.
//
// Threads: Start and Stop on the UI thread, which must not hold the graph lock; the file is made
// and freed under the stream lock. MixInto and PlayInto on the output thread (stream lock held).
class PXSoundfilePreview {
public:
    static constexpr int kChannels = 8;      // output channels and stream slots
    static constexpr int kMaxChannels = 8;   // device channels a preview writes at most

    explicit PXSoundfilePreview(KWWaveStream& stream) noexcept : stream(stream) {}
    PXSoundfilePreview(const PXSoundfilePreview&) = delete;
    PXSoundfilePreview& operator=(const PXSoundfilePreview&) = delete;
    ~PXSoundfilePreview() { Stop(); }

    // Stops any preview, then plays `fileName` (`stats` may be null: the header is read here).
    // `mixed`: the engine's stream runs and takes the file into its output. Otherwise the stream
    // is closed and opened again for the preview on `outDevices` (valid device list index per
    // output channel, 0 = none), calling `ownProcess`; raises EWaveOutError when a device fails.
    // `notify` must stay alive until Stop (or another Start) returns.
    void Start(PXEngineNotifyTarget* notify, const char* fileName, const WaveFileStats* stats, bool mixed,
               const std::array<int, kChannels>& outDevices, KWWaveStream::ProcessClosure ownProcess);
    // Closes the stream when the preview opened it; frees the file.
    void Stop();
    bool OwnsStream() const noexcept { return ownsStream; }
    // The engine opened the stream for itself: the preview, if any, is mixed in from now on.
    void Disown() noexcept { ownsStream = false; }

    // ---- output thread, stream lock held
    // Adds the file to every channel of the open output slots (`slotChannels`: channels per slot),
    // saturating at +/-32767.
    void MixInto(int16_t* const* outputs, const std::array<int, kChannels>& slotChannels, int frames) noexcept;
    // The stream is the preview's own: the file alone, silence after its end.
    void PlayInto(int16_t* const* outputs, int frames) noexcept;

private:
    using FileStream = PXSoundfileStream<PXInterleavedBufferIterator<int16_t>>;
    using Iterators = PXInterleavedBufferIterator<int16_t>[kMaxChannels];

    // One iterator per channel of every open output slot, at most kMaxChannels.
    static int MakeIterators(int16_t* const* outputs, const std::array<int, kChannels>& slotChannels,
                             Iterators& its) noexcept;
    // After a read: at the file's end it is no longer read, and the dialog hears once.
    void NoteEnd() noexcept;

    KWWaveStream& stream;
    bool ownsStream = false;                            // the preview opened the stream itself
    std::array<int, kChannels> ownChannels{};           // channels per slot of the preview's own stream
    std::atomic<PXEngineNotifyTarget*> notify{nullptr};  // cleared after one message
    std::unique_ptr<FileStream> file;                   // changed under the stream lock
    bool finished = false;                              // under the stream lock: the file has ended
};
