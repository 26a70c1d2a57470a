#pragma once

#include <cstdint>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQIntProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXSampleSlot.h"

// The LoopPlayer contraption's processor: one sound file played as a loop locked to the song
// clock. The loop lasts BarCount 4/4 bars (96 ticks each); at every tick the read position is
// recomputed from the clock, so jumping the transport anywhere plays the right part of the loop at
// once. With Stretch the whole file fills the loop exactly; without it the file plays at its own
// speed, followed by silence when shorter than the loop and cut at the loop's end when longer.
// No inlet; outlet 0 left, 1 right (a mono file gives both the same).
//
// The file is read whole by the sample loader's thread when its name changes: the player is silent
// from the block that takes the change until the sample has arrived (in that same block when
// rendering offline). A name that fails to load is looked for by the loader about once a second.
// Mute is latched at bar starts.
class PXLoopPlayer : public DQSignalProcessor {
public:
    static constexpr int64_t kTicksPerBar = 96;
    static constexpr int64_t kTicksPerSixteenth = 6;
    // Loops longer than this many bars (a document may hold any number) play as this many.
    static constexpr int32_t kMaxBars = 1 << 20;

    PXLoopPlayer();

    // Under the graph lock, any thread: playing, with Mute
    // latched anew at the next bar start, as made.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQCStringProperty File;      // sound-file name, relative to the search paths
    DQIntProperty BarCount{1};   // loop length in bars; below 1 plays as 1
    DQBoolProperty Stretch{true};  // fit the whole file into the loop
    DQIntProperty Phase{0};      // offset of the loop against the clock, in sixteenths
    DQBoolProperty Mute{false};  // latched at bar starts

    // Read-only views for tests and the window.
    bool IsPlaying() const noexcept { return playing; }
    const PXSampleFile& GetSample() const noexcept { return sample.Sample(); }

private:
    // Renders output samples [from, to) of the tick segment that ends at tick t, whose offset from
    // the block's start is `tickOffset` samples.
    void RenderSegment(uint32_t from, uint32_t to, int64_t t, double tickOffset, double samplesPerTick,
                       double loopLength, double rate) noexcept;

    DQStaticPropertyTable table;
    PXSampleSlot sample{{.keepStereo = true, .loopGuard = true}};  // the whole file, one or two channels,
                                                                   // its guard point repeating frame 0
    bool playing = true;  // Mute's latched opposite
};
