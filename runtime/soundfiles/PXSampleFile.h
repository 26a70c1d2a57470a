#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "DQFunctionTable.h"
#include "PXSampleCache.h"

// One sound file read whole into memory as floats at the file's own rate: as a single channel
// (other channel counts mixed to it as the sound-file stream mixes them) or, when asked, a
// two-channel file as two. The sample-playing processors get theirs from the sample loader's
// thread (PXSampleSlot), never reading a file in their block.
//
// Loading never blocks on anything but the read and never throws: only regular files are opened (a
// named pipe or a device would hold the loading thread for ever), the table's size is computed in
// 64 bits, an allocation that fails leaves the sample empty (silence), and an empty name touches
// neither the disk nor the heap. A file whose sound data to be read is larger than kMaxSoundBytes
// is refused as an unreadable file is. A non-empty name that did not load is remembered as failed,
// so that a file that appears later (copied in, a drive mounted) can be picked up: the loader
// looks for it on its own, and an offline render asks again every kRetryBlocks blocks (RetryDue).
//
// The decoded frames are shared (PXSampleCache): samples loaded from the same unchanged file the
// same way hold one copy, never changed. The last holder frees it, so a sample the audio thread
// plays is dropped off that thread (PXSampleLoader frees them).
//
// One owner at a time; no locks but the cache's, taken while loading.
class PXSampleFile {
public:
    // Blocks between two attempts at a name that failed in an offline render (about one second).
    static constexpr uint32_t kRetryBlocks = 172;
    // The most sound data a sample is read from (frames read x bytes per frame as the file stores
    // them): 512 MiB, about 50 minutes of 16-bit stereo at 44.1 kHz. Held as floats, that is 1 GiB
    // (2 GiB for 8-bit data). A larger file is not loaded.
    static constexpr uint64_t kMaxSoundBytes = uint64_t{512} << 20;
    // Asked between stretches of a long read: true when the read is no longer wanted (it stops,
    // and the sample is left empty).
    using Cancelled = std::function<bool()>;

    // How the file is held.
    struct Layout {
        bool keepStereo = false;  // a file of exactly two channels is held as two tables
        bool loopGuard = false;   // each table's guard point repeats point 0 (a loop), else it is 0
        double maxSeconds = 0.0;  // above 0: only the file's first trunc(maxSeconds x its rate) frames
    };

    PXSampleFile() = default;
    PXSampleFile(const PXSampleFile&) = delete;
    PXSampleFile& operator=(const PXSampleFile&) = delete;

    // Drops the sample held, then reads the file `name` resolves to through the sound-file search
    // paths (null or empty: nothing). Returns whether a sample is now held. Never throws.
    bool Load(const char* name, Layout layout) noexcept;
    // The same, stopping when `cancelled` says so (then false, and not counted as failed).
    bool Load(const char* name, Layout layout, const Cancelled& cancelled) noexcept;
    // The same, as one channel with a silent guard point.
    bool Load(const char* name) noexcept;
    // Drops the sample held and forgets any failure.
    void Clear() noexcept;

    // The sample, or null. Points 0 .. size - 1 hold the file's frames. Channel 1 is the right
    // channel of a file held as two, else the same table as channel 0.
    const DQFunctionTable* Table(int channel = 0) const noexcept
    {
        if (!decoded) return nullptr;
        return channel == 1 && decoded->right ? decoded->right.get() : decoded->table.get();
    }
    // Whether the file is held as two channels.
    bool IsStereo() const noexcept { return decoded && decoded->right != nullptr; }
    // Frames in the sample (0 without one).
    uint32_t FrameCount() const noexcept { return decoded ? decoded->table->Size() : 0; }
    // File frames per output sample: the file's rate / DQSampleRate (1.0 without a sample).
    double Rate() const noexcept { return decoded ? decoded->rate : 1.0; }
    // The last name given was not empty and did not load.
    bool HasFailed() const noexcept { return failed; }

    // Counts one block; true once every kRetryBlocks blocks while the last name has failed.
    bool RetryDue() noexcept
    {
        if (!failed || ++blocksSinceAttempt < kRetryBlocks) return false;
        blocksSinceAttempt = 0;
        return true;
    }

private:
    bool Read(const char* name, Layout layout, const Cancelled& cancelled);

    std::shared_ptr<const PXSampleCache::Frames> decoded;  // the sample (shared), or none
    bool failed = false;                     // a non-empty name that did not load (and was not cancelled)
    uint32_t blocksSinceAttempt = 0;         // blocks since the last attempt, while failed
};
