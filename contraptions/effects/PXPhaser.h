#pragma once

#include "DQBlockHelpers.h"
#include "DQBlockSweep.h"
#include "DQDoubleProperty.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"

// The Phaser contraption's processor: six first-order allpass sections in three pairs tuned to
// 1.0, 1.1 and 1.2 times a swept frequency, with a DC-blocked feedback path around the chain; the
// chain output times Depth is added to the clean input, so the phase shifts become moving
// notches. One inlet, one outlet. Coefficients change once per block, without a ramp.
class PXPhaser : public DQSignalProcessor {
public:
    // Two transposed first-order allpass sections (-a + z^-1) / (1 - a z^-1) sharing one
    // coefficient: per section y = -a x + s, then s = a y + x, every value rounded to float.
    struct AllpassPair {
        float state1 = 0.0f;  // memory of the first section
        float state2 = 0.0f;  // memory of the second section
        float a = 0.0f;       // coefficient (1 - w) / (1 + w)
        float minusA = 0.0f;  // -a

        void SetWarpedFrequency(float w) noexcept;
        float Tick(float x) noexcept
        {
            const float y1 = minusA * x + state1;
            state1 = a * y1 + x;
            const float y2 = minusA * y1 + state2;
            state2 = a * y2 + y1;
            return y2;
        }
        void KeepFinite() noexcept;
    };

    PXPhaser();

    // Under the graph lock, any thread. As a new processor: the sections, the feedback path and
    // the DC blockers silent, the sweep at its start, the noise at its first value.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQRangeProperty FrequencyRange{440.0f, 1600.0f};  // Hz, swept frequency bounds
    DQDoubleProperty Rate{0.55};                      // Hz, sweep frequency
    DQDoubleProperty Feedback{0.7};                   // gain of the feedback path, read every block
    DQDoubleProperty Depth{1.0};                      // gain of the chain added to the input, read every block

    // The swept frequency a block works with: below 20 Hz a section's coefficient nears 1 and at
    // -22050 Hz it divides by zero; above 4000 Hz the 1.2 pair's warping leaves its useful range.
    static constexpr float kMinFrequency = 20.0f, kMaxFrequency = 4000.0f;  // Hz

    const AllpassPair& Pair(int i) const noexcept { return pairs[i]; }

private:
    DQStaticPropertyTable table;
    DCBlocker inputBlocker;      // on the input of the chain
    DCBlocker feedbackBlocker;   // on the fed-back chain output
    DQBlockSweep sweep;          // 0 .. 1, once per block
    AllpassPair pairs[3];        // at 1.0, 1.1 and 1.2 times the swept frequency
    float feedbackSample = 0.0f; // the last chain output after its DC blocker
    NoiseGenerator noise;        // the anti-denormal noise floor, into the chain only
};
