#pragma once

#include <cstdint>

#include "DQ8CharsProperty.h"
#include "DQBlockHelpers.h"
#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQFunctionTable.h"
#include "DQIntProperty.h"
#include "DQOscillator.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"

// The Bassline contraption's processor: a monophonic bass-line synthesiser stepped by the song
// clock, with a 16-step pattern of gates, accents, ties and note numbers (one step is 6 ticks, the
// pattern one 4/4 bar). A saw or square wavetable oscillator runs through a resonant two-pole
// state-variable low-pass whose cutoff falls along an exponential envelope on every new note, an
// attack/release ramp, an overdrive shaper and a smoothed output gain; a slow LFO moves the
// envelope depth. While inlet 0 is connected its signal replaces the oscillator, so the Bassline
// also filters and gates another signal. Outlet 0: the voice.
//
// The window writes the gate, accent and tie words and the note bytes from the UI thread without
// a lock; each is one atomic word and the processor reads them per tick.
class PXBassline : public DQSignalProcessor {
public:
    static constexpr int kStepCount = 16;
    static constexpr int64_t kTicksPerStep = 6;
    static constexpr int64_t kPatternTicks = kStepCount * kTicksPerStep;  // 96
    static constexpr uint32_t kTableSize = 1024;
    // Blocks of each envelope: trunc(4.2 s x blocks per second), 723 at 44.1 kHz and 256 frames.
    static constexpr uint32_t kEnvelopeBlocks = static_cast<uint32_t>(4.2 * DQSampleRate / DQBlockSize);
    static constexpr int kAttackSamples = 30;
    static constexpr int kReleaseSamples = 700;
    static constexpr double kInitialFrequency = 100.0;  // Hz, the pitch before the first note

    // An exponential segment from start to end in n steps: start + (1 - p) x scale with p falling
    // by ratio per step, so that it arrives at end after n steps; end from then on.
    struct ExponentialSegment {
        float start = 0.0f;
        float end = 0.0f;
        float ratio = 1.0f;    // base^(1/n)
        float scale = 0.0f;    // (end - start) / (1 - base)
        float base = 0.0f;     // what p has fallen to after n steps
        float progress = 1.0f; // p
        uint32_t steps = 0;    // n
        uint32_t count = 0;    // steps taken since the restart

        // The base and the ratio are computed in double: a small base (e^-100 for Decay 0) is a
        // denormal float that flush-to-zero would turn into a ratio of 0, ending the sweep at once.
        void SetBase(double newBase) noexcept;
        void SetEnds(float newStart, float newEnd) noexcept;
        void Restart() noexcept
        {
            progress = 1.0f;
            count = 0;
        }
        // Run out, at its end, as made.
        void Finish() noexcept
        {
            progress = 1.0f;
            count = steps;
        }
        float Next() noexcept;
    };

    // Attack/release ramp of the amplitude; an increment > 0 means a note is on.
    struct AttackReleaseRamp {
        int attackLength = kAttackSamples;    // samples
        int releaseLength = kReleaseSamples;  // samples
        int samplesLeft = 0;
        double level = 0.0;
        double increment = -1.0;

        bool IsOn() const noexcept { return increment > 0.0; }
        // Released and silent, as made.
        void Silence() noexcept
        {
            samplesLeft = 0;
            level = 0.0;
            increment = -1.0;
        }
        void Attack() noexcept
        {
            samplesLeft = attackLength;
            increment = 1.0 / attackLength;
            level = 0.0;
        }
        void Release() noexcept
        {
            samplesLeft = releaseLength;
            increment = -1.0 / releaseLength;
            level = 1.0;
        }
        double Step() noexcept
        {
            if (samplesLeft > 0) {
                --samplesLeft;
                level += increment;
            }
            return level;
        }
    };

    // State-variable low-pass; f and q per block, band and low kept within +/-1.
    struct StateVariableFilter {
        double f = 0.0;
        double q = 1.0;
        double band = 0.0;
        double low = 0.0;

        // Magnitudes of 1 or more become -1 or 1 and NaN becomes 0 (a NaN input sample, or a
        // state gone wild, never stays in the filter).
        // A value inside (-1, 1) passes on one test whose branch is all but always taken, so that
        // the bound adds nothing to the filter's recursion (a conditional move or a clamp would
        // sit on it every sample); the bounds themselves and NaN take the other way.
        static double Bound(double v) noexcept
        {
            if (__builtin_expect(v < 1.0 && v > -1.0, 1)) return v;
            if (v >= 1.0) return 1.0;
            if (v <= -1.0) return -1.0;
            return 0.0;
        }
        // The states cleared; f and q stay.
        void Clear() noexcept { band = low = 0.0; }
        // One sample: the low-pass output, taken before the states are bounded.
        double Tick(double x) noexcept
        {
            const double nextLow = low + f * band;
            const double high = x - nextLow - q * band;
            const double nextBand = band + f * high;
            low = Bound(nextLow);
            band = Bound(nextBand);
            return nextLow;
        }
    };

    PXBassline();

    // Under the graph lock, any thread: the voice as made,
    // with the current properties: silent, envelopes run out, filter cleared, oscillator and LFO at
    // phase 0, pitch 100 Hz, the noise from its first seed, the output gain at Volume, Mute latched
    // anew at the next step 0.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    // Equal-tempered note frequencies, 440 Hz at note 69, for notes 0..127.
    static float NoteFrequency(int note) noexcept;
    // The note of step s (0..15) as the processor plays it: 0 (a rest) for a byte that is not 1..127.
    int NoteOfStep(int step) const noexcept;

    DQDoubleProperty Volume{0.0};      // output level 0..1
    DQBoolProperty Mute{false};        // silences new notes; latched at step 0
    DQIntProperty Waveform{0};         // 0 saw table, any other value square table
    DQDoubleProperty CutoffFreq{0.5};  // base cutoff 0..1
    DQDoubleProperty Resonance{0.0};   // 0..1
    DQDoubleProperty EnvMod{0.5};      // depth of the cutoff envelope 0..1
    DQDoubleProperty Decay{0.5};       // speed of the cutoff envelope's fall 0..1
    DQDoubleProperty Accent{0.0};      // strength of accented notes 0..1
    DQDoubleProperty Overdrive{0.0};   // drive of the shaper 0..1
    DQDoubleProperty LFORate{0.0};     // 0.1..1 (0.0 at first, below the range)
    DQDoubleProperty LFODepth{0.0};    // LFO depth on the envelope depth 0..1
    DQIntProperty Gates{0xffff};       // bit s: step s plays
    DQIntProperty Accents{0};          // bit s: step s accented
    DQIntProperty Ties{0};             // bit s: step s held into the next step
    DQ8CharsProperty Notes_0;          // note numbers of steps 0..7 (0 a rest)
    DQ8CharsProperty Notes_1;          // note numbers of steps 8..15

    // Read-only views for tests and the window.
    double GetCurrentFrequency() const noexcept { return currentFrequency; }
    const AttackReleaseRamp& GetRamp() const noexcept { return ramp; }
    const StateVariableFilter& GetFilter() const noexcept { return filter; }

private:
    void ApplyTick(int64_t t, bool running) noexcept;
    void RenderSamples(uint32_t from, uint32_t to, float amp, float drive) noexcept;

    DQStaticPropertyTable table;
    double lowCutoff = 0.0;           // end of the cutoff envelope, Hz
    double highCutoff = 0.0;          // start of the cutoff envelope, Hz
    ExponentialSegment cutoffEnvelope;
    ExponentialSegment levelEnvelope;  // 1.0 to 0.8
    AttackReleaseRamp ramp;
    double currentFrequency = kInitialFrequency;  // Hz
    double targetFrequency = kInitialFrequency;   // Hz
    double glide;                     // c = 0.997^(44100 / sample rate x block size), per stretch
    double glideComplement;           // 1 - c
    double accentAmount = 0.0;        // Accent, or 0, for the sounding note
    bool latchedMute = false;         // copy of Mute taken at step 0
    DQFunctionTable sawTable{kTableSize};
    DQFunctionTable squareTable{kTableSize};
    DQOscillator oscillator;
    StateVariableFilter filter;
    DQFunctionTable lfoTable{kTableSize};  // 0..1
    DQOscillator lfo;                      // ticked once per block
    NoiseGenerator noise;                  // anti-denormal floor of +/-3.05e-8
    SmoothedGain outputGain;               // 20 Hz
};
