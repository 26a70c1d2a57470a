#pragma once

#include <array>
#include <cstdint>

#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQGrainScheduler.h"
#include "DQIntProperty.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "DQVoiceAllocator.h"
#include "NoiseGenerator.h"
#include "PXBubbleGrain.h"
#include "PXSampleSlot.h"

// The VaziraDezavu contraption's processor: a granular sampler. Up to 15.5 seconds of a sound file
// are held in memory and sprayed as a stream of short grains, each with its own start in the file,
// transposition, duration, envelope shape, amplitude and pan position drawn from the range
// properties. Onsets form a Poisson process of Density onsets a second, optionally pulled toward a
// grid of the song clock. No inlet; outlet 0 left, 1 right.
//
// The file is read by the sample loader's thread when its name changes: the block that takes the
// change releases every grain and asks for it, and grains start again once the sample has arrived
// (in that same block when rendering offline). A name that fails to load is looked for by the
// loader about once a second.
//
// Working copies: the properties keep what was stored, but Density is brought into 0.1 .. 2000
// (NaN: 10), MaxGrains into 0 .. the pool's 20, durations into 0 .. 60 s, the envelope's ratios
// into 0 .. 1 and amplitudes into 0 .. 1000 (NaN: silence), so no value from a document can make
// the onset loop run without end or a grain's state become NaN.
class PXVaziraDezavu : public DQSignalProcessor {
public:
    static constexpr int32_t kGrainCount = 20;
    static constexpr double kMaxFileSeconds = 15.5;
    static constexpr double kMinDensity = 0.1;     // onsets a second
    static constexpr double kMaxDensity = 2000.0;
    static constexpr double kLongestGrainMs = 60000.0;

    PXVaziraDezavu();

    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // Under the graph lock, any thread: as made, with the
    // current properties and sample: no grain sounding, the grains handed out in their first order,
    // the next onset at once, every draw from its first seed.
    void Reset() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQCStringProperty File;                        // sound-file name, relative to the search paths
    DQRangeProperty Amplitude{1.0f, 1.0f};         // grain amplitude, linear
    DQRangeProperty Panning{0.0f, 1.0f};           // 0 left .. 1 right
    DQRangeProperty Inskip{0.0f, 0.0f};            // grain start in the file, ms
    DQRangeProperty PitchScaler{1.0f, 1.0f};       // read rate, 1 = the file's own pitch
    DQDoubleProperty Density{10.0};                // mean onsets a second
    DQDoubleProperty QuantizeAmount{0.0};          // 0..1: pull of an onset toward the grid
    DQIntProperty QuantizeClocks{24};              // ticks per grid step; 0 none
    DQRangeProperty GrainDuration{30.0f, 40.0f};   // ms
    DQRangeProperty AttDecRatio{0.5f, 0.5f};       // the sustain's share of a grain
    DQRangeProperty GrainSkew{0.5f, 0.5f};         // the attack's share of the rest
    DQIntProperty MaxGrains{20};                   // grains sounding at most

    // Read-only views for tests.
    const PXSampleFile& GetSample() const noexcept { return sample.Sample(); }
    int32_t ActiveGrains() const noexcept { return voices.ActiveCount(); }
    uint32_t SamplesToNextOnset() const noexcept { return scheduler.samplesToNextOnset; }
    // Onsets passed since the processor was made, with a grain or without (MaxGrains reached).
    uint64_t OnsetCount() const noexcept { return onsets; }

private:
    // Releases every grain (they read the sample about to be dropped) and asks for File.
    void LoadFile() noexcept;
    // The random ranges of the changed range properties, as the formulas can bear them.
    void TakeChangedRanges() noexcept;
    // Sets a new grain up at `onset` and runs it for this block; whether it still sounds.
    bool StartGrain(PXBubbleGrain& grain, uint32_t onset) noexcept;
    // One interval to the next onset, in samples: -ln(u) / Density seconds.
    double DrawInterval() noexcept;
    // The eight random generators, each seeded alike.
    std::array<NoiseGenerator*, 8> Draws() noexcept;

    DQStaticPropertyTable table;
    NoiseGenerator amplitudeDraw;   // linear gain
    NoiseGenerator panDraw;         // 0..1
    NoiseGenerator pitchDraw;       // rate factor
    NoiseGenerator inskipDraw;      // ms
    NoiseGenerator intervalDraw;    // u in 1.0e-05 .. 1.0
    NoiseGenerator durationDraw;    // ms
    NoiseGenerator attDecDraw;      // 0..1
    NoiseGenerator skewDraw;        // 0..1
    DQGrainScheduler scheduler;     // samples to the next onset
    PXBubbleGrain grains[kGrainCount];
    DQVoiceAllocator<PXBubbleGrain> voices{grains, kGrainCount};
    PXSampleSlot sample{{.keepStereo = true, .loopGuard = true, .maxSeconds = kMaxFileSeconds}};
                                    // the file's first 15.5 s, one or two channels, guard = frame 0
    double density = 10.0;          // working Density, onsets a second
    double amplitudeGain = 1.0;     // shape gain x overlap gain of this block
    uint64_t onsets = 0;
    DQSignal sourceLeft;            // the grains' scratch blocks
    DQSignal sourceRight;
};
