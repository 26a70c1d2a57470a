#pragma once

#include <cstdint>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXSampleSlot.h"

// The Drums contraption's processor: a five-voice sample drum machine stepped by the song clock,
// no inlet, one outlet (the mixed voices). A pattern of 32 steps (two 4/4 bars of sixteenth notes,
// 6 ticks per step) holds one gate word per voice. Mutes are latched at the start of each bar,
// voices 0 and 1 can cut each other off, and a retriggered voice first fades its previous sound
// out over the tick before the new hit.
//
// Each voice's file is read whole by the sample loader's thread when its name changes: the block
// that takes the change asks for it and silences the voice, and the voice plays the new sample
// from the next hit after it has arrived (in the same block when rendering offline). A name that
// fails to load is looked for by the loader about once a second, so a file that appears later is
// picked up.
// The window writes the gate words from the UI thread without a lock; the processor reads them per
// tick.
class PXDrums : public DQSignalProcessor {
public:
    static constexpr int kVoiceCount = 5;
    static constexpr int kStepCount = 32;      // steps in the pattern
    static constexpr int64_t kTicksPerStep = 6;
    static constexpr int64_t kPatternTicks = kStepCount * kTicksPerStep;  // 192
    static constexpr float kHeadroom = 0.75f;  // a hit's gain is Volume_n x Volume x 0.75

    PXDrums();

    // Under the graph lock, any thread: as made, with the
    // current properties and samples: every voice silent, no hit fading, the mutes latched anew at
    // the next bar start.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty Volume{0.0};             // master level, linear 0..1
    DQBoolProperty Mute{false};               // stops new hits; latched at steps 0 and 16
    DQBoolProperty Gate0And1{false};          // voices 0 and 1 cut each other off
    DQCStringProperty File[kVoiceCount];      // sound-file name of each voice, relative to the search paths
    DQDoubleProperty VoiceVolume[kVoiceCount];  // level of each voice, linear 0..1
    DQIntProperty Gates[kVoiceCount];         // bit s: the voice plays on step s (0..31)
    DQBoolProperty Mutes[kVoiceCount];        // voice muted; latched at steps 0 and 16

    // A voice's sample and where it plays in it.
    struct Voice {
        double position = 0.0;  // sample frame, fractional
        double rate = 1.0;      // file frames per output sample
        const DQFunctionTable* table = nullptr;  // the sample, or none
        uint32_t start = 0;     // first frame of a hit
        uint32_t end = 0;       // the table's size; the voice sounds while end > position

        bool IsSounding() const noexcept { return static_cast<double>(end) > position; }
    };
    const Voice& GetVoice(int n) const noexcept { return voices[n]; }

private:
    // Points voice n at the sample its slot holds now (none while one is being loaded); silent
    // until the next hit.
    void LoadVoice(int n) noexcept;
    // The tick rule for tick t, with the samples per tick of this block.
    void ApplyTick(int64_t t, double samplesPerTick) noexcept;
    // Adds every sounding voice from sample `from` up to `to` to the outlet.
    void Render(uint32_t from, uint32_t to) noexcept;
    // Voice n's hit gain from the current levels, clamped to what a level can be.
    float HitGain(int n) const noexcept;

    DQStaticPropertyTable table;
    PXSampleSlot samples[kVoiceCount];  // the whole file of each voice, or none
    Voice voices[kVoiceCount];
    bool latchedMute = false;                  // copy of Mute
    bool latchedVoiceMutes[kVoiceCount] = {};  // copies of Mutes_0 .. Mutes_4
    float gains[kVoiceCount] = {};             // gain of each voice's current hit
    float fadeSteps[kVoiceCount] = {};         // subtracted from the gain per sample while fading, else 0
};
