#pragma once

#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQRangeProperty.h"
#include "DQSignal.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXRissetChain.h"
#include "PhasorOscillator.h"

// One partial of RissetTones: a sine by rotation at its chain frequency, with an output gain ramp.
struct PXRissetTone : PXRissetVoice {
    PhasorOscillator oscillator;  // x 1, y 0 at first: a sine from phase 0

    // The oscillator's step for the tone's frequency: w = 6.283185 x frequency / sample rate, in float.
    void Tune() noexcept;
    // Audio thread: the tone's sine times its gain ramp (advanced before each sample) added to `out`.
    void ProcessAdd(DQSignal& out) noexcept;

    // Audio thread: the first of `n` tones' sine times its gain into `out`, the others' ProcessAdd,
    // run side by side (see PXRissetBank.h); the result differs from the tones run one after another
    // only in the rounding of the sum. The tones are tuned first. No tone: `out` is silent.
    static void ProcessBank(PXRissetTone* const* tones, int n, DQSignal& out) noexcept;
};

// The RissetTones contraption's processor: up to fifty sine partials a constant ratio apart that
// glide together for ever (the Risset chain), each weighted by the chain's bell gain, summed. No
// inlet, one outlet. Every property is read every block.
class PXRissetTones : public DQSignalProcessor {
public:
    PXRissetTones();

    // Under the graph lock, any thread: the chain as made.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty Rate{0.1};              // octaves per second, glide of the chain
    DQDoubleProperty Spacing{1.5};           // frequency ratio between neighbouring partials
    DQRangeProperty Range{80.0f, 4000.0f};   // Hz; the processor raises the high end to low x Spacing
    DQIntProperty MaxOscillators{10};        // partials in use at most

    static constexpr int kRangeIndex = 2;  // Range's place in the table

    const PXRissetChain<PXRissetTone>& Tones() const noexcept { return tones; }

private:
    DQStaticPropertyTable table;
    PXRissetChain<PXRissetTone> tones;  // frequencies 100, 200, .. 5000 Hz at first
};
