#pragma once

#include <cstdint>

#include "DQSignal.h"

// One grain of the granular sampler: a stretch of a sound file held in memory, read at its own
// rate from its own start, shaped by a raised-cosine attack, a flat sustain and a raised-cosine
// decay, and added into a stereo pair with its pan gains.
//
// The envelope is a phasor (x, y) rotated by one fixed angle per sample: the attack turns it from
// (0, -1) half a turn to (0, 1), the decay from (0, 1) back to (0, -1), and the envelope is y + 1,
// so it runs from 0 up to 2.0, stays at 2.0 through the sustain and falls back to 0.
//
// The read position is a double and is tested against [0, frames) before every read, so a start
// before the data (a negative skip) or a rate that runs backwards reads silence, never outside the
// data, and a position a hair below the last frame is never rounded onto the guard point's
// right-hand neighbour. Audio thread.
class PXBubbleGrain {
public:
    enum State : uint8_t { Attack = 0, Sustain = 1, Decay = 2, Finished = 3 };

    // The first grain built fills the pan table (see GrainPanTable), so no grain fills it on the
    // audio thread.
    PXBubbleGrain();

    // What a grain reads: the frames of one or two channels, each with a guard point after the last
    // frame. `right` is `left` for a mono sample.
    struct Sample {
        const float* left = nullptr;
        const float* right = nullptr;
        int32_t frames = 0;
        bool stereo = false;
    };

    // The draws of one grain, already scaled: amplitude (shape and overlap gains included),
    // duration in samples, AttDecRatio (the sustain's share), GrainSkew (the attack's share of the
    // rest), Panning, read rate in file frames per output sample, start in file frames.
    struct Draws {
        double amplitude = 0.0;
        double samples = 0.0;
        double attDecRatio = 0.0;
        double skew = 0.5;
        double pan = 0.5;
        double rate = 1.0;
        double start = 0.0;
    };

    void Setup(const Sample& sample, const Draws& draws, uint32_t onsetSamples) noexcept;

    // One block: adds the grain into `left` and `right` from its onset on, using `sourceLeft` and
    // `sourceRight` as scratch. Returns whether the grain still sounds.
    bool Process(DQSignal& left, DQSignal& right, DQSignal& sourceLeft, DQSignal& sourceRight) noexcept;

    State GetState() const noexcept { return static_cast<State>(state); }
    uint32_t Onset() const noexcept { return onset; }
    uint32_t AttackLeft() const noexcept { return attack; }
    uint32_t SustainLeft() const noexcept { return sustain; }
    uint32_t DecayLeft() const noexcept { return decay; }
    float LeftGain() const noexcept { return leftGain; }
    float RightGain() const noexcept { return rightGain; }
    double Position() const noexcept { return position; }

    static constexpr float kHalfTurn = 3.1415925f;  // the phasor's half turn, as the envelope has it

private:
    // Fills the sources from `from` to the block's end, silence once the position leaves the data.
    void FillSource(uint32_t from, float* outLeft, float* outRight) noexcept;
    // The phasor's step for a segment of `length` samples starting at y = `startY`.
    void StartHalfTurn(uint32_t length, float startY) noexcept;
    // `count` samples from `i` with the rotating phasor.
    void Turn(uint32_t i, uint32_t count, float* left, float* right, const float* sourceLeft,
              const float* sourceRight) noexcept;

    const float* dataLeft = nullptr;   // the owner's sample (left channel), guard point included
    const float* dataRight = nullptr;  // its right channel, or the same as the left
    int32_t frames = 0;                // frames in the data
    bool stereo = false;               // the data has two channels
    double rate = 1.0;                 // frames advanced per output sample
    double position = 0.0;             // read position, frames
    uint32_t onset = 0;                // samples before the grain starts, from the block start
    uint32_t attack = 0;               // samples left in the attack
    uint32_t sustain = 0;              // samples left in the sustain
    uint32_t decay = 0;                // samples left in the decay
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    uint8_t state = Finished;          // a new grain is finished
    float sin = 0.0f;                  // the phasor's rotation step
    float cos = 1.0f;
    float x = 0.0f;                    // the phasor
    float y = -1.0f;
};
