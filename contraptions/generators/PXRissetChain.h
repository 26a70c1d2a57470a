#pragma once

#include <cstdint>

#include "DQBlockHelpers.h"
#include "DQRangeProperty.h"

// The endless glissando shared by RissetFilters and RissetTones: fifty voices in a circular list,
// spaced a constant frequency ratio apart, glide together up or down; voices leaving the frequency
// range at one end are switched off and new ones enter at the other, and a bell curve over log
// frequency (1.0 at the range's geometric centre, about 6.4e-05 at both ends) sets each voice's gain,
// so the sound seems to rise or fall for ever.

// What every voice of the chain carries; a voice type derives from it.
struct PXRissetVoice {
    double frequency = 440.0;  // Hz
    DQVInterp gain;            // output gain ramp; steps -1 until the first target

    // Off at once, without a ramp: a voice coming back ramps up from 0 over one block.
    void Silence() noexcept
    {
        gain.steps = 0;
        gain.value = 0.0;
    }
};

// The settings one block of the chain works with: the properties' values brought into what the
// chain's formulas bear (the properties themselves keep what was stored).
struct PXRissetSettings {
    double rate = 0.0;     // octaves per second, -5 .. 5
    double spacing = 1.5;  // frequency ratio between neighbours, 2^(1/1200) .. 4
    float low = 80.0f;     // Hz, the range's low end, 1 .. 100000
    float high = 4000.0f;  // Hz, at least low x spacing (as float)
    int maxVoices = 10;    // 1 .. 50

    // A NaN takes the property's default; a Spacing of 1 or less (ln 0 would divide the bell by 0),
    // a Range low end of 0 or less (ln of a negative ratio) and a huge Rate or voice count are
    // clamped, so that no gain becomes NaN and no loop runs longer than the fifty voices.
    static PXRissetSettings Working(double rate, double spacing, DQRange range, int32_t maxVoices) noexcept;
};

// The range's high end raised to low x spacing (as float) when it lies below it, in one
// compare-and-swap loop, so that a slider's write at the same moment is never lost: the rule is
// applied again to whatever value the slider stored. Sets the changed bit; returns whether it wrote.
// Any thread (the audio thread, for the window to show the new range).
bool PXRaiseRissetRangeHigh(DQRangeProperty& range, double spacing) noexcept;

// The number of voices a range needs at a spacing, ceil(ln(high / low) / ln(spacing)), with the same
// guards as the chain's working settings (the window's "( n required )" label).
int PXRissetRequiredVoices(DQRange range, double spacing) noexcept;

// The chain over fifty voices of type Voice (derived from PXRissetVoice).
template <class Voice>
class PXRissetChain {
public:
    static constexpr int kVoices = 50;

    // Voice i at 100 x (i + 1) Hz, the base at voice 0.
    PXRissetChain() noexcept { Reset(); }

    // As made: every voice a new one (its own state as constructed, its gain never set) at
    // 100 x (i + 1) Hz, the base at voice 0, none in use. Audio thread.
    void Reset() noexcept
    {
        for (int i = 0; i < kVoices; ++i) {
            voices[i] = Voice{};
            voices[i].frequency = 100.0 * (i + 1);
        }
        base = 0;
        count = 0;
    }

    // One block of the chain: the base voice found or reset to the low end, the chain rewritten
    // upward from it, extended downward while fewer than maxVoices are in use, and, when the rate
    // is not 0, every voice in use glided and given its new bell gain. Audio thread.
    void Advance(const PXRissetSettings& s) noexcept;

    // The voices in use are InUse(0) (the base, lowest) .. InUse(Count() - 1), in rising frequency;
    // InUse(Count()) .. InUse(kVoices - 1) are the rest, continuing upward around the ring.
    Voice& InUse(int k) noexcept { return voices[Wrap(base + k)]; }
    const Voice& InUse(int k) const noexcept { return voices[Wrap(base + k)]; }
    int Count() const noexcept { return count; }
    int Base() const noexcept { return base; }

    // The glide factor of one block at a rate in octaves per second: (2^rate)^(block / sample rate).
    static double GlideFactor(double rate) noexcept;
    // The bell gain of a voice at `frequency`, ls = ln(spacing) and lr = ln(high / low) / ls x 0.5
    // (the bell's half width in spacings).
    static double BellGain(double frequency, float low, float ls, float lr) noexcept;

private:
    static int Wrap(int i) noexcept { return ((i % kVoices) + kVoices) % kVoices; }

    Voice voices[kVoices];  // a circular list
    int base = 0;           // index of the lowest voice in use
    int count = 0;          // voices in use, from the base upward
};

template <class Voice>
void PXRissetChain<Voice>::Advance(const PXRissetSettings& s) noexcept
{
    const double low = s.low, high = s.high, spacing = s.spacing;

    // The base voice: the first at or above the low end, or a fresh start at the low end. A
    // frequency that is not a number starts over too.
    const double f = voices[base].frequency;
    if (f < low) {
        bool found = false;
        for (int n = 1; n < kVoices && !found; ++n) {
            if (voices[Wrap(base + n)].frequency >= low) {
                base = Wrap(base + n);
                found = true;
            }
        }
        if (!found) voices[base].frequency = low;
    } else if (!(f <= high)) {
        voices[base].frequency = low;
    }

    // The chain upward from the base; the voices below the high end are in use.
    count = 1;
    for (int k = 1; k < kVoices; ++k) {
        Voice& v = voices[Wrap(base + k)];
        v.frequency = voices[Wrap(base + k - 1)].frequency * spacing;
        if (v.frequency < high && count < s.maxVoices) ++count;
    }

    // Extended downward while fewer than maxVoices are in use and the next lies at or above the low
    // end. Each pass takes one more voice or stops, so at most kVoices passes run.
    for (int i = base, passes = 0; count < s.maxVoices && passes < kVoices; ++passes) {
        i = Wrap(i - 1);
        if (voices[i].frequency < high) break;  // that voice is in use
        voices[i].frequency = voices[Wrap(i + 1)].frequency / spacing;
        if (voices[i].frequency < low) break;
        base = i;
        ++count;
    }

    if (s.rate == 0.0) return;  // frozen: neither glide nor gains
    const double factor = GlideFactor(s.rate);
    const float ls = static_cast<float>(std::log(spacing));
    const float lr = static_cast<float>(std::log(high / low) / ls * 0.5);
    for (int k = 0; k < count; ++k) {
        Voice& v = InUse(k);
        v.frequency *= factor;
        v.gain.SetTarget(BellGain(v.frequency, s.low, ls, lr));
    }
}

template <class Voice>
double PXRissetChain<Voice>::GlideFactor(double rate) noexcept
{
    return std::pow(std::pow(2.0, rate), DQBlockSize / DQSampleRate);
}

template <class Voice>
double PXRissetChain<Voice>::BellGain(double frequency, float low, float ls, float lr) noexcept
{
    constexpr double kPi = 3.141592653589793;
    constexpr double kDepth = -4.8283;  // ln of the end gain, halved: exp(2 x kDepth) at both ends
    const double u = (std::log(frequency / low) / ls) / lr;
    return std::exp((std::cos(kPi * u) + 1.0) * kDepth);
}
