/*
 * A phaser with three all-pass pairs in series, tuned once per block to a swept frequency and to
 * 1.1 and 1.2 times it. Each output sample is fed back through a DC blocker into the next input.
 * The wet signal is scaled by Depth and added to the input.
 */
#include "PXPhaser.h"

#include "DQFiniteState.h"
#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "NoiseFloorInput.h"

namespace {

constexpr float kPairFactors[3] = {1.0f, 1.1f, 1.2f};  // of the swept frequency
// The Nyquist frequency, which w is normalised to.
constexpr float kHalfSampleRate = static_cast<float>(DQSampleRate * 0.5);

}  // namespace

void PXPhaser::AllpassPair::SetWarpedFrequency(float w) noexcept
{
    // For example, w = 0.05 gives a = 0.95 / 1.05 ≈ 0.905, and as w rises toward 1, a falls toward
    // 0.
    a = (1.0f - w) / (1.0f + w);
    minusA = -a;
}

void PXPhaser::AllpassPair::KeepFinite() noexcept
{
    KeepStatesFinite(state1, state2);
}

PXPhaser::PXPhaser() : DQSignalProcessor(nullptr, 1, 1), noise(NoiseGenerator::NoiseFloor()) {}

void PXPhaser::Reset() noexcept
{
    inputBlocker.Reset();
    feedbackBlocker.Reset();
    sweep.Reset();
    // The coefficients are set again at the start of the next Process.
    for (AllpassPair& p : pairs) p = AllpassPair{};
    feedbackSample = 0.0f;
    noise.Restart();
    // Rate's mark makes the next block pass the rate to the sweep.
    DQSetChanged(FrequencyRange, Rate, Feedback, Depth);
}

DQPropertyTable* PXPhaser::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, FrequencyRange, "FrequencyRange", &DQFrequencyUnitsInstance, 20.0, 4000.0, true);
        c.AddProperty(table, Rate, "Rate", &DQFrequencyUnitsInstance, 0.001, 100.0, true);
        c.AddProperty(table, Feedback, "Feedback", &DQFractionUnitsInstance, 0.0, 0.95, true);
        c.AddProperty(table, Depth, "Depth", &DQFractionUnitsInstance, 0.0, 1.0, true);
    });
}

void PXPhaser::Process() noexcept
{
    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);

    if (Rate.TakeChanged()) sweep.SetRate(Rate.Get());
    // Called once per block, so the frequency steps at block boundaries.
    const float s = sweep.Tick();
    const DQRange range = FrequencyRange.Get();
    // Range 200..2000 Hz at s = 0.5 gives 1100 Hz. The value is clamped to the working bounds, and
    // a NaN gives kMinFrequency.
    const float f = static_cast<float>(
        WorkingValue(range.low + s * (range.high - range.low), kMinFrequency, kMaxFrequency, kMinFrequency));
    const float w = f / kHalfSampleRate;
    for (int p = 0; p < 3; ++p) pairs[p].SetWarpedFrequency(w * kPairFactors[p]);

    // The noisy, DC-blocked input is written into `out`, and the loop below then filters it in
    // place.
    AddNoiseFloorAndBlockDC(noise, inputBlocker, in, out);

    // Clamped to ±DQStableFeedbackLimit, with a NaN giving no feedback.
    const float feedback =
        static_cast<float>(WorkingValue(Feedback.Get(), -DQStableFeedbackLimit, DQStableFeedbackLimit, 0.0));
    // The states in registers for the loop: stores to `out` could otherwise alias them.
    AllpassPair p0 = pairs[0], p1 = pairs[1], p2 = pairs[2];
    DCBlocker blocker = feedbackBlocker;
    float fed = feedbackSample;
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        // `fed` is the previous sample's output after the blocker, a one-sample loop delay.
        const float x = fed * feedback + out[i];
        const float y = p0.Tick(p1.Tick(p2.Tick(x)));
        out[i] = y;
        fed = blocker.Tick(y);
    }
    pairs[0] = p0;
    pairs[1] = p1;
    pairs[2] = p2;
    feedbackBlocker = blocker;
    feedbackSample = fed;
    // Keeps every state finite, checked on the stored values.
    KeepStatesFinite(pairs[0], pairs[1], pairs[2], feedbackBlocker, feedbackSample);

    const float depth = static_cast<float>(WorkingValue(Depth.Get(), -DQWorkingGainLimit, DQWorkingGainLimit, 0.0));
    // Depth 0 leaves only the dry input, and Depth 1 gives the wet signal plus the input.
    out.Scale(depth).Add(in);
}
