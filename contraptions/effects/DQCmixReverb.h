#pragma once

#include "DQAllpass.h"
#include "DQBlockHelpers.h"
#include "DQComb.h"
#include "DQSignal.h"

// The reverberation network of VizodEruzir: a DC blocker, four parallel feedback combs tuned to
// fixed loop times, one series allpass, the sum scaled by 0.25, then one allpass per output
// channel with slightly different loop times so that left and right decorrelate. Only the combs'
// decay time can change; every delay is fixed for life, so the fixed-delay block forms run.
class DQCmixReverb {
public:
    static constexpr int kCombCount = 4;
    static constexpr float kCombLoopTimes[kCombCount] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};  // seconds
    static constexpr float kSeriesLoopTime = 0.005f;   // seconds, allpass 0
    static constexpr float kOutputLoopTime = 0.0017f;  // seconds, allpass 1; allpass 2 x 1.01
    // Reciprocals of the allpasses' decay times to -60 dB (0.096835 s and 0.032924 s), which make
    // each allpass coefficient 0.7 at its nominal loop time.
    static constexpr double kSeriesDecayReciprocal = 10.326844632622501;
    static constexpr double kOutputDecayReciprocal = 30.37298019681691;

    // Buffers allocated, every delay and allpass coefficient set, reverb time 1 s.
    DQCmixReverb();

    // Audio thread. Each comb's loop gain heads for 0.001 ^ (loop time / seconds) over one block
    // (at once the first time). Callers pass a positive finite time.
    void SetReverbTime(double seconds) noexcept;
    // Audio thread. Every loop and the DC blocker silent, as when built; the combs' loop gains
    // are forgotten: the next SetReverbTime, which must come before the next Process, sets them
    // at once, without a glide.
    void Reset() noexcept;
    // Audio thread, one block. `in` may be `outL`.
    void Process(const DQSignal& in, DQSignal& outL, DQSignal& outR) noexcept;

    const DQComb& Comb(int i) const noexcept { return comb[i]; }
    const DQAllpass& Allpass(int i) const noexcept { return allpass[i]; }

private:
    DQComb comb[kCombCount];  // the parallel combs, each for its loop time + 0.1 s
    DQAllpass allpass[3];     // series stage, left output stage, right output stage
    DCBlocker dcBlocker;      // on the input
    DQSignal a, b, c;         // work blocks of one Process call
};
