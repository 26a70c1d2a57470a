#pragma once

#include <cstdint>

#include "PXSampleFile.h"
#include "PXSampleLoader.h"

// The sample one voice of a processor plays, read by the sample loader's thread (PXSampleLoader)
// instead of in the processor's block. The block that takes a new file name asks for it (Request):
// the voice falls silent at once, its old sample going back to the loader to be freed; a later
// block takes the loaded sample (TakeLoaded) and plays it from then on. Only the newest request
// counts: a sample loaded for a name that has been replaced since is thrown away unplayed.
//
// A name that did not load (missing, unreadable) is watched for by the loader's thread: when the
// file appears, TakeLoaded takes its sample at the top of a later block, about a second later. The
// block never asks again.
//
// A thread that renders offline (the export, tests) holds a PXWaitForSampleLoads: TakeLoaded then
// waits for the newest request, so that the render holds what reading the file inside the block
// would give, whatever the disk's speed; and a name that failed is read again on that thread's
// own count, every PXSampleFile::kRetryBlocks blocks (TakeLoaded waiting for it), so a render
// does not depend on when the loader looks. The audio thread never holds one.
//
// Made and destroyed on the UI thread (the owner's destruction may leave a load running: the
// loader drops it); Request, TakeLoaded and the accessors on the audio thread, without locks or
// allocation.
class PXSampleSlot {
public:
    explicit PXSampleSlot(PXSampleFile::Layout layout = {});
    // On a loader of its own (tests); the loader must outlive the slot.
    PXSampleSlot(PXSampleFile::Layout layout, PXSampleLoader& loader);
    ~PXSampleSlot();
    PXSampleSlot(const PXSampleSlot&) = delete;
    PXSampleSlot& operator=(const PXSampleSlot&) = delete;

    // Asks for the file `name` resolves to (null or empty: no sample). `name` must stay valid and
    // unchanged while the slot lives (a text property's text does). The sample held is dropped.
    void Request(const char* name) noexcept;
    // Once per block, at its top: takes the newest request's sample when it has been loaded
    // (waiting for it on a thread that renders offline), or a failed name's sample when the
    // loader has found the file since; true when the sample held changed.
    bool TakeLoaded() noexcept;
    // A request is waiting for its sample.
    bool IsPending() const noexcept { return pending; }

    // The sample held (empty while none is).
    const PXSampleFile& Sample() const noexcept { return held ? held->sample : kNone; }
    const DQFunctionTable* Table(int channel = 0) const noexcept { return Sample().Table(channel); }
    bool IsStereo() const noexcept { return Sample().IsStereo(); }
    uint32_t FrameCount() const noexcept { return Sample().FrameCount(); }
    double Rate() const noexcept { return Sample().Rate(); }
    bool HasFailed() const noexcept { return held && held->sample.HasFailed(); }

private:
    static const PXSampleFile kNone;

    // The sample the loader found for the failed name held, if any; true when taken.
    bool TakeFound() noexcept;

    PXSampleLoader& loader;
    PXSampleLoader::Mailbox* mailbox;     // shared with the loader
    PXSampleLoader::Result* held = nullptr;  // the sample the voice plays, or none
    uint32_t generation = 0;              // of the newest request
    bool pending = false;                 // the newest request's sample has not been taken
};

// While one lives, the calling thread renders offline: the sample slots it takes from wait for
// their newest request (PXSampleSlot::TakeLoaded). Nests. Never on the audio thread.
class PXWaitForSampleLoads {
public:
    PXWaitForSampleLoads() noexcept : previous(waiting) { waiting = true; }
    ~PXWaitForSampleLoads() { waiting = previous; }
    PXWaitForSampleLoads(const PXWaitForSampleLoads&) = delete;
    PXWaitForSampleLoads& operator=(const PXWaitForSampleLoads&) = delete;

    // Whether the calling thread holds one.
    static bool IsWaiting() noexcept { return waiting; }

private:
    static inline thread_local bool waiting = false;
    bool previous;
};
