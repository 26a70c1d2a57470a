#pragma once

#include <cstdint>

#include "DQBlockHelpers.h"
#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQFMOscillator.h"
#include "DQFunctionTable.h"
#include "DQIntProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "NoiseGenerator.h"

// The Arpeggiator contraption's processor: a monophonic synthesiser stepped by the song clock that
// walks through a set of chosen pitches. A 32-step pattern (two 4/4 bars of sixteenths, 6 ticks a
// step) says on which steps the next pitch is taken (Triggers) and after which steps the pitch
// glides into the next one instead of jumping (Ties). The arpeggio runs up, down, up and down or at
// random over Range cycles, each cycle CycleTranspose semitones higher. The voice is two wavetable
// oscillators modulating each other's frequency, with a smoothed volume and a glide on the pitch;
// it sounds all the time (no note envelope): only the pitch follows the pattern, and only the Mute
// latched at a bar start silences it. No inlet; outlet 0: the voice.
//
// The window writes the pitch set and the pattern words from the UI thread without a lock; each is
// one atomic word and the processor reads them per tick.
class PXArpeggiator : public DQSignalProcessor {
public:
    static constexpr int kStepCount = 32;
    static constexpr int kKeyCount = 24;  // keys of the pitch set
    static constexpr int64_t kTicksPerStep = 6;
    static constexpr int64_t kPatternTicks = kStepCount * kTicksPerStep;  // 192
    static constexpr uint32_t kTableSize = 1024;

    // Where the arpeggio is: the place in the pitch set, the cycle, and the way it moves.
    struct Place {
        int position = 0;   // 0 .. 31
        int cycle = 0;      // 0 .. Range - 1
        int direction = 1;  // +1 or -1 (up and down)
    };

    static constexpr float kInitialFrequency = 440.0f;  // Hz, the pitch before the first note

    PXArpeggiator();

    // Under the graph lock, any thread: the voice as made,
    // with the current properties: oscillators at phase 0, pitch 440 Hz, the volume at Volume, the
    // arpeggio at its first place, the random draws from their first seed, Mute latched anew at
    // the next bar start.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    // The next note of the arpeggio (advancing the place), as the tick rule takes it. Audio thread.
    int NextNote() noexcept;
    // Seeds the random draws (tests), also for every reset after. Audio thread or before the first
    // block.
    void SeedRandom(uint32_t seed) noexcept { random.Seed(seed); }

    DQDoubleProperty Volume{0.0};         // output level 0..1, smoothed
    DQBoolProperty Mute{false};           // latched at bar starts
    DQIntProperty Osc1Waveform{1};        // 0 sine, 1 saw, 2 (or more) square
    DQIntProperty Osc2Waveform{1};        // as above
    DQDoubleProperty Osc2Transpose{0.0};  // oscillator 2's interval, semitones 0..24
    DQDoubleProperty DetuneAmount{0.05};  // oscillator 2's extra detune, 1 = one semitone
    DQDoubleProperty OscBalance{0.5};     // 0 oscillator 1 only .. 1 oscillator 2 only
    DQDoubleProperty OscFeedback{0.0};    // depth of the mutual frequency modulation 0..1
    DQDoubleProperty Glide{0.2};          // glide time control 0.0001..1
    DQIntProperty Direction{0};           // 0 up, 1 down, 2 up and down, 3 random
    DQIntProperty BaseOctave{4};          // octave of the lowest key 1..8
    DQIntProperty CycleTranspose{12};     // semitones added per cycle 1..12
    DQIntProperty Range{1};               // number of cycles 1..8
    DQDoubleProperty RandomSkip{0.0};     // chance of advancing two places
    DQDoubleProperty RandomRepeat{0.0};   // chance of repeating the pitch
    DQIntProperty CycleLength{0};         // steps after which the arpeggio restarts, 0 never
    DQIntProperty Notes{145};             // bit k: key k of the pitch set is chosen
    DQIntProperty Triggers{-1};           // bit s: step s takes the next pitch (all 32 bits set)
    DQIntProperty Ties{0};                // bit s: the pitch taken after step s glides

    // Read-only views for tests and the window.
    const Place& GetPlace() const noexcept { return place; }
    float GetFrequencyTarget() const noexcept { return frequency.target; }
    float GetFrequency() const noexcept { return frequency.gain; }
    bool IsMuted() const noexcept { return latchedMute; }

private:
    // The tick rule for tick t.
    void ClockTick(int64_t t, bool running) noexcept;
    // Renders outlet samples [from, to).
    void RenderSamples(uint32_t from, uint32_t to) noexcept;
    // RenderSamples without feedback between the oscillators.
    void RenderUncoupled(uint32_t from, uint32_t to) noexcept;
    // Stores what a render kept in locals: the oscillators, the glide and volume ramps' values and
    // the oscillators' last outputs.
    void StoreRenderState(const DQFMOscillator& osc1, const DQFMOscillator& osc2, float f, float amp,
                          float a1, float a2) noexcept;
    // One move of the place by Direction.
    void Advance() noexcept;
    bool Selected(int position) const noexcept;
    const DQFunctionTable* WaveformTable(int32_t waveform) const noexcept;
    int RangeCycles() const noexcept;

    DQStaticPropertyTable table;
    DQFunctionTable sawTable{kTableSize};
    DQFunctionTable squareTable{kTableSize};
    DQFunctionTable sineTable{kTableSize};
    DQFMOscillator oscillator1;
    DQFMOscillator oscillator2;
    float y1 = 0.0f, y2 = 0.0f;  // the oscillators' last outputs
    float w1 = 0.0f, w2 = 0.0f;  // balance weights
    NoiseGenerator random;        // the draws of NextNote, in [0, 1)
    SmoothedGain amplitude{1.0};  // 1 Hz
    SmoothedGain frequency{1.0};  // its gain is the pitch in Hz; coefficients from Glide
    float ratio = 1.0f;           // oscillator 2's frequency over oscillator 1's
    Place place;
    bool latchedMute = false;
};
