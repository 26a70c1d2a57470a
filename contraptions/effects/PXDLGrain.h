#pragma once

#include <cstdint>

#include "DQDelayLine.h"
#include "DQGrainEnvelope.h"
#include "DQSignal.h"

// One voice of the granular delays: it reads its owner's delay line at its own rate from its own
// delay and adds the read, shaped by its trapezoidal envelope and panned, into a stereo pair.
//
// While the line is held (frozen: nothing is written in the block, so the write point stands
// still), a grain never plays what lies at or past the write point: that is the oldest content of
// the ring, not the continuation of what it was playing. The samples from there on are silent and
// the grain ends with the block. (The last block written before a freeze fades out, so a grain
// that reaches it has faded with it.)
class PXDLGrain {
public:
    DQDelayLine* line = nullptr;  // the owner's delay line
    double delay = 0.0;           // seconds behind the write position of the next read
    float rate = 1.0f;            // read rate (1 plays at the recorded speed)
    DQGrainEnvelope envelope;     // onset, segments, gains and state; a new grain is idle

    // The first grain constructed in a run builds the pan table (UI thread).
    PXDLGrain();

    bool IsActive() const noexcept { return envelope.IsActive(); }

    // Audio thread. One block of the grain into `left` and `right`, reading through `source`
    // (a block the owner lends its grains); `held` tells that the line is not written in this
    // block. Returns whether the grain still sounds.
    bool Process(DQSignal& source, DQSignal& left, DQSignal& right, bool held) noexcept
    {
        return Run(source, left, right, held, [](DQSignal&) noexcept {});
    }

protected:
    // One block with `shape` (source) run over the source block once it is read.
    template <typename Shape>
    bool Run(DQSignal& source, DQSignal& left, DQSignal& right, bool held, Shape&& shape) noexcept
    {
        bool reachedWritePoint = false;
        const bool sounding = envelope.Process(
            [&]() noexcept -> const DQSignal& {
                reachedWritePoint = ReadSource(source, held);
                shape(source);
                return source;
            },
            left, right);
        if (reachedWritePoint) envelope.state = DQGrainEnvelope::Idle;
        return sounding && !reachedWritePoint;
    }

    // Fills `source` from the line at the grain's rate and moves its delay on. While the line is
    // held, the samples read at or past the write point become 0; returns whether there were any.
    bool ReadSource(DQSignal& source, bool held) noexcept;
};
