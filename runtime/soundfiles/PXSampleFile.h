#pragma once

#include <cstdint>
#include <memory>

#include "DQFunctionTable.h"

// One sound file read whole into memory as a single channel of floats (other channel counts mixed
// to it as the sound-file stream mixes them), at the file's own rate, for a processor that loads
// its samples inside its block when a file name changes.
//
// Loading is the one block of I/O and allocation such a processor does, and it is made safe for the
// audio thread: only regular files are opened (a named pipe or a device would block the thread), the
// table's size is computed in 64 bits, an allocation that fails leaves the sample empty (silence)
// instead of throwing, and an empty name touches neither the disk nor the heap. A non-empty name
// that did not load is remembered as failed; RetryDue tells its owner, about once a second, to take
// the name again, so a file that appears later (copied in, a drive mounted) is picked up.
//
// One owner; no locks. Load and RetryDue on the audio thread, the accessors on the same thread.
class PXSampleFile {
public:
    // Blocks between two attempts at a name that failed (about one second).
    static constexpr uint32_t kRetryBlocks = 172;

    PXSampleFile() = default;
    PXSampleFile(const PXSampleFile&) = delete;
    PXSampleFile& operator=(const PXSampleFile&) = delete;

    // Drops the sample held, then reads the file `name` resolves to through the sound-file search
    // paths (null or empty: nothing). Returns whether a sample is now held. Never throws.
    bool Load(const char* name) noexcept;
    // Drops the sample held and forgets any failure.
    void Clear() noexcept;

    // The sample, or null. Points 0 .. size - 1 hold the file's frames; the guard point is 0.
    const DQFunctionTable* Table() const noexcept { return table.get(); }
    // Frames in the sample (0 without one).
    uint32_t FrameCount() const noexcept { return table ? table->Size() : 0; }
    // File frames per output sample: the file's rate / DQSampleRate (1.0 without a sample).
    double Rate() const noexcept { return rate; }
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
    bool Read(const char* name);

    std::unique_ptr<DQFunctionTable> table;  // the file's frames, or none
    double rate = 1.0;                       // file frames per output sample
    bool failed = false;                     // a non-empty name that did not load
    uint32_t blocksSinceAttempt = 0;         // blocks since the last attempt, while failed
};
