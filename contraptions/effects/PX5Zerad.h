#pragma once

#include "DQBlockHelpers.h"
#include "DQComb.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"

// The 5Zerad contraption's processor: five tuned feedback combs in parallel, each with its own
// fundamental, decay time and output gain, after a master input gain. One inlet, one outlet.
// A comb's loop gain is recomputed only when its reverb time changes (a frequency change alone
// keeps the old gain, so the decay follows the loop time until then).
class PX5Zerad : public DQSignalProcessor {
public:
    static constexpr int kCombCount = 5;
    static constexpr double kMaxDelaySeconds = 0.06;  // per comb; 2816 samples after block rounding

    PX5Zerad();

    // Under the graph lock, any thread. As a new processor: the combs and the DC blocker silent,
    // the noise at its first value, every property taken at once by the next block (no comb
    // glides to its frequency or loop gain).
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty InputGain{0.0};  // linear gain on the input, read every block
    // "Frequency_0" .. "Frequency_4": comb fundamentals in Hz.
    DQDoubleProperty Frequency[kCombCount]{DQDoubleProperty(110.0), DQDoubleProperty(220.0), DQDoubleProperty(440.0),
                                           DQDoubleProperty(880.0), DQDoubleProperty(1760.0)};
    // "ReverbTime_0" .. "ReverbTime_4": seconds to -60 dB.
    DQDoubleProperty ReverbTime[kCombCount]{DQDoubleProperty(1.0), DQDoubleProperty(2.0), DQDoubleProperty(3.0),
                                            DQDoubleProperty(4.0), DQDoubleProperty(5.0)};
    // "Gain_0" .. "Gain_4": linear output gain of each comb, read every block.
    DQDoubleProperty Gain[kCombCount]{DQDoubleProperty(1.0), DQDoubleProperty(0.5), DQDoubleProperty(0.25),
                                      DQDoubleProperty(0.125), DQDoubleProperty(0.0625)};

    // The frequencies a comb works with: its buffer holds 1 / 16 s, and a fundamental above the
    // Nyquist frequency asks for less than one sample of delay.
    static constexpr double kMinFrequency = 16.0, kMaxFrequency = DQSampleRate / 2;  // Hz

    const DQComb& Comb(int i) const noexcept { return combs[i]; }

private:
    DQStaticPropertyTable table;
    DQSignal conditioned;  // S1: noise plus the input times InputGain, DC-blocked
    DQSignal combOut;      // S2: comb 0's output
    DQComb combs[kCombCount]{DQComb(kMaxDelaySeconds), DQComb(kMaxDelaySeconds), DQComb(kMaxDelaySeconds),
                             DQComb(kMaxDelaySeconds), DQComb(kMaxDelaySeconds)};
    DCBlocker dcBlocker;   // on S1
    NoiseGenerator noise;  // the anti-denormal noise floor
};
