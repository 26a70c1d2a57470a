#pragma once

#include <cstdint>

#include "DQSignal.h"

// The trapezoidal envelope of a delay-line grain: a linear attack, a sustain and a linear decay,
// applied to the grain's source block and added into a stereo pair. The left pan gain is folded
// into the envelope; the right output gets the left contribution times `rightRatio`.
//
// A grain waits out whole blocks until the one in which its onset falls, then leaves the start
// state in that block; each segment of length 0 passes through in the same block.
struct DQGrainEnvelope {
    enum State : uint8_t { Start = 0, Attack = 1, Sustain = 2, Decay = 3, Idle = 4 };

    uint32_t onset = 0;      // samples before the grain starts, from the current block's start
    uint32_t attack = 0;     // samples left in the attack
    uint32_t sustain = 0;    // samples left in the sustain
    uint32_t decay = 0;      // samples left in the decay
    float increment = 0.0f;  // envelope step per sample
    float envelope = 0.0f;   // current value, left gain included
    float leftGain = 0.0f;   // pan gain L
    float rightRatio = 0.0f; // R / L
    uint8_t state = Idle;    // a constructed grain is idle

    // Sets the grain up from its draws: duration in ms, AttDecRatio (the sustain's share),
    // GrainSkew (the attack's share of the rest), amplitude and the two pan gains.
    void Setup(double durationMs, double attDecRatio, double skew, double amplitude, float left, float right,
               uint32_t onsetSamples) noexcept;

    bool IsActive() const noexcept { return state != Idle; }

    // Audio thread. One block of the grain: when its onset lies beyond this block the onset
    // counts down by a block and nothing else happens; otherwise `fillSource` () is called, which
    // fills and returns the grain's source block, and the envelope adds it into left and right.
    // Returns whether the grain still sounds.
    template <typename FillSource>
    bool Process(FillSource&& fillSource, DQSignal& left, DQSignal& right) noexcept
    {
        if (onset >= DQBlockSize) {
            onset -= DQBlockSize;
            return state != Idle;
        }
        Apply(fillSource(), left, right);
        return state != Idle;
    }

private:
    // Runs the segments over the rest of the block; requires onset < DQBlockSize.
    void Apply(const DQSignal& source, DQSignal& left, DQSignal& right) noexcept;
    // The segment with `remaining` samples left, from sample i as far as the block goes, the
    // envelope moving by `step` after each sample. Returns whether the segment ended.
    bool RunSegment(const DQSignal& source, DQSignal& left, DQSignal& right, uint32_t& i, uint32_t& remaining,
                    float step) noexcept;
    // m samples of a segment at the constant envelope e, added into l and r (r with `ratio`).
    static void HoldSegment(const float* x, float* l, float* r, uint32_t m, float e, float ratio) noexcept;
};
