#pragma once

#include <array>
#include <cstdint>

#include "DQBlockFilters.h"
#include "DQBlockHelpers.h"
#include "DQBoolProperty.h"
#include "DQDelayLine.h"
#include "DQDoubleProperty.h"
#include "DQDynSigContext.h"
#include "DQGrainScheduler.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "DQVoiceAllocator.h"
#include "DQWorkingValue.h"
#include "GrainPanTable.h"
#include "NoiseGenerator.h"
#include "WetDryGains.h"

// The limits of a range property of the granular delays: the window's range, and the values the
// processor computes with (each end taken into [min, max]; NaN gives the default's end), so that
// no document value can make a formula divide by zero, a rate go negative or a grain outgrow
// the line.
struct PXGrainRangeLimits {
    double min;
    double max;
    DQRange initial;  // the property's default
};

inline constexpr PXGrainRangeLimits kGrainAmplitudeLimits{0.0, 1.0, {1.0f, 1.0f}};
inline constexpr PXGrainRangeLimits kGrainPanningLimits{0.0, 1.0, {0.0f, 1.0f}};
inline constexpr PXGrainRangeLimits kGrainDelayTimeLimits{0.0, 9500.0, {0.0f, 0.0f}};            // ms
inline constexpr PXGrainRangeLimits kGrainPitchScalerLimits{0.25, 4.0, {1.0f, 1.0f}};
inline constexpr PXGrainRangeLimits kGrainInteronsetTimeLimits{0.5, 2000.0, {20.0f, 25.0f}};     // ms
inline constexpr PXGrainRangeLimits kGrainDurationLimits{5.0, 500.0, {30.0f, 40.0f}};            // ms
inline constexpr PXGrainRangeLimits kGrainAttDecRatioLimits{0.0, 0.9, {0.5f, 0.5f}};
inline constexpr PXGrainRangeLimits kGrainSkewLimits{0.05, 0.95, {0.5f, 0.5f}};

// When `property` changed (its changed bit is taken), its ends within `limits` become the range of
// `draws`; intervals given in milliseconds are drawn in samples. Returns whether it changed.
// Audio thread.
bool PXTakeGrainRange(DQRangeProperty& property, NoiseGenerator& draws, const PXGrainRangeLimits& limits,
                      bool milliseconds = false) noexcept;

// The gain of the grains fed back into the line, from Feedback (taken into 0 .. 0.9) and the
// ranges of the amplitude and pitch draws: 0.95 x Feedback x amplitude factor x shift factor, the
// amplitude factor 1 / (mean amplitude x 0.9 + 0.1), the shift factor rising from 0.05 to 1 with
// the spread of the transpositions (normalised log rates, 0 at a quarter, 1 at four times).
float PXGranularFeedbackGain(double feedback, const NoiseGenerator& amplitude, const NoiseGenerator& pitch) noexcept;

// The corner of the feedback high-pass: 50 Hz plus twice the reciprocal of the shortest grain
// duration (ms) in seconds.
double PXGranularHighPassCorner(double shortestGrainMs) noexcept;

// The delay (seconds) a new grain starts with: its DelayTime draw plus its onset plus one block,
// behind the write position. With a rate above 1 it is raised so that the grain never reads past
// the newest sample (further while the line is frozen); while frozen, at any rate, so that it
// never reaches the frozen write point. The delay (less the blocks the grain waits while frozen,
// in which it moves forward) then never exceeds the line, whatever the onset. `durationMs` and
// `rate` within their limits.
double PXGrainStartDelay(double delayMs, uint32_t onset, double durationMs, double rate, bool frozen,
                         uint32_t lineLength) noexcept;

// w x a ramp over the block: from 1 down by 1 / DQBlockSize per sample (`fadeOut`), or from 0 up.
void PXFadeBlock(DQSignal& w, bool fadeOut) noexcept;

// A granular delay: the input goes into an 11-second delay line, and up to twenty grains read it
// back at random delays, rates, durations, amplitudes and positions, their onsets randomised in
// time and optionally pulled toward a grid of the song clock. The grains are summed into a stereo
// pair, fed back into the line through a limiter and filters, and mixed with the dry input. One
// inlet; outlets 0 left and 1 right.
//
// `Grain` is the kind of voice (PXDLGrain, or a grain with a filter of its own); a type that adds
// random parameters of its own takes their changes and draws them in the two hooks.
template <class Grain>
class PXGranularDelay : public DQSignalProcessor {
public:
    static constexpr int32_t kVoices = 20;
    static constexpr double kLineSeconds = 11.0;

    // Under the graph lock, any thread: as a new processor. Every grain released, the next onset at the next block's
    // start, the line and the feedback path silent, every random generator back at the seed it
    // started from, every property taken afresh by the next block.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;

    DQDoubleProperty InputGain{1.0};              // gain of the input into the line (the dry signal has none)
    DQRangeProperty Amplitude{1.0f, 1.0f};        // grain amplitude, 0..1
    DQRangeProperty Panning{0.0f, 1.0f};          // grain position, 0 left .. 1 right
    DQRangeProperty DelayTime{0.0f, 0.0f};        // ms behind the input at which a grain starts
    DQDoubleProperty Feedback{0.0};               // 0..0.9 of the grains fed back; read every block
    DQDoubleProperty WetDryMix{1.0};              // 0 dry only .. 1 grains only
    DQRangeProperty PitchScaler{1.0f, 1.0f};      // read rate of a grain, 0.25..4
    DQRangeProperty InteronsetTime{20.0f, 25.0f}; // ms from one onset to the next
    DQDoubleProperty QuantizeAmount{0.0};         // 0..1, how far an onset moves to the clock grid
    DQIntProperty QuantizeClocks{24};             // song-clock ticks per grid step; 0 none
    DQRangeProperty GrainDuration{30.0f, 40.0f};  // ms
    DQRangeProperty AttDecRatio{0.5f, 0.5f};      // the sustain's share of a grain, 0..0.9
    DQRangeProperty GrainSkew{0.5f, 0.5f};        // the attack's share of the rest, 0.05..0.95
    DQBoolProperty Freeze{false};                 // nothing is written into the line while on
    DQIntProperty MaxGrains{20};                  // grains sounding at once, 1..20

    // The delay line (read only, for tests).
    const DQDelayLine& Line() const noexcept { return line; }
    // Grains sounding or waiting for their onset.
    int32_t ActiveGrains() const noexcept { return voices.ActiveCount(); }

protected:
    PXGranularDelay();

    // The fifteen properties in table order (UI thread, from the type's GetPropertyTable).
    void AddGranularProperties(DQStaticPropertyTable::ClassInfo& c);

    // The grain kind's own random parameters: their changes are taken at the top of each block,
    // and they are drawn first when a grain is set up. Audio thread.
    virtual void TakeGrainKindChanges() noexcept {}
    virtual void DrawGrainKind(Grain&) noexcept {}

    // The seed every random parameter of the processor starts from.
    uint32_t RangeSeed() const noexcept { return seed; }

    DQStaticPropertyTable table;

private:
    // Sets up `grain` for an onset `onset` samples from the block's start (Freeze as it stands
    // after this block) and runs it for this block; returns whether it goes on.
    bool StartGrain(Grain& grain, uint32_t onset, bool frozen, bool held, double amplitudeGain) noexcept;

    const uint32_t seed;  // (calendar seconds AND 0x7fff) << 16, for every generator below

    NoiseGenerator amplitudeDraws;
    NoiseGenerator panningDraws;
    NoiseGenerator pitchDraws;
    NoiseGenerator delayDraws;     // ms
    NoiseGenerator onsetDraws;     // samples between onsets
    NoiseGenerator durationDraws;  // ms
    NoiseGenerator attDecDraws;
    NoiseGenerator skewDraws;
    DQSignal work;                 // the signal written into the line
    DQDelayLine line{kLineSeconds};
    DQGrainScheduler scheduler;    // samples to the next onset
    std::array<Grain, kVoices> grains;
    DQVoiceAllocator<Grain> voices{grains.data(), kVoices};
    WetDryGains gains;             // from WetDryMix
    DCBlocker dcBlocker;           // on the fed-back signal
    OnePoleFilterState highPass;   // corner from the shortest grain
    OnePoleFilterState lowPass;    // 16 kHz
    NoiseGenerator noise;          // anti-denormal noise of amplitude 2^-25
    float gateThreshold = 1.0e-06f;
    DQDynSigContext::OutletLimiter::Record limiter;
    DQSignal grainSource;          // the block each grain reads into
    const GrainPanTable& panTable;
    bool lineFrozen = false;       // the line is not being written (Freeze as last applied)
};

// ---- implementation ------------------------------------------------------------------------------

template <class Grain>
PXGranularDelay<Grain>::PXGranularDelay()
    : DQSignalProcessor(nullptr, 1, 2),
      seed(NoiseGenerator::TimeSeed()),
      amplitudeDraws(seed, 0.0, 1.0),
      panningDraws(seed, 0.0, 1.0),
      pitchDraws(seed, 0.0, 1.0),
      delayDraws(seed, 0.0, 1.0),
      onsetDraws(seed, 0.0, 1.0),
      durationDraws(seed, 0.0, 1.0),
      attDecDraws(seed, 0.0, 1.0),
      skewDraws(seed, 0.0, 1.0),
      noise(seed, -3.0517578125e-08, 6.103515625e-08),
      panTable(GrainPanTable::Instance())
{
    lowPass.SetCorner(16000.0);
    limiter.threshold = 0.95f;
    limiter.clamp = 1.5f;
    limiter.attackLength = static_cast<int>(0.05 * DQSampleRate);
    limiter.holdLength = 0;
    limiter.releaseLength = static_cast<int>(0.05 * DQSampleRate);
    for (Grain& g : grains) g.line = &line;
}

template <class Grain>
void PXGranularDelay<Grain>::AddGranularProperties(DQStaticPropertyTable::ClassInfo& c)
{
    const auto range = [&](DQRangeProperty& p, const char* name, const DQPropertyUnits* units,
                           const PXGrainRangeLimits& limits) {
        c.AddProperty(table, p, name, units, limits.min, limits.max, true);
    };
    c.AddProperty(table, InputGain, "InputGain", &DQGainUnitsInstance, 0.0, 1.5, true);
    range(Amplitude, "Amplitude", &DQVolumeUnitsInstance, kGrainAmplitudeLimits);
    range(Panning, "Panning", &DQPanningUnitsInstance, kGrainPanningLimits);
    range(DelayTime, "DelayTime", &DQTimeMillisecondsUnitsInstance, kGrainDelayTimeLimits);
    c.AddProperty(table, Freeze, "Freeze", &DQAbstractUnitsInstance, 0.0, 1.0, false);
    c.AddProperty(table, Feedback, "Feedback", &DQFractionUnitsInstance, 0.0, 0.9, true);
    c.AddProperty(table, WetDryMix, "WetDryMix", &DQFractionUnitsInstance, 0.0, 1.0, true);
    range(PitchScaler, "PitchScaler", &DQTranspositionUnitsInstance, kGrainPitchScalerLimits);
    range(InteronsetTime, "InteronsetTime", &DQTimeMillisecondsUnitsInstance, kGrainInteronsetTimeLimits);
    c.AddProperty(table, QuantizeAmount, "QuantizeAmount", &DQFractionUnitsInstance, 0.0, 1.0, true);
    c.AddProperty(table, QuantizeClocks, "QuantizeClocks", &DQAbstractUnitsInstance, 0.0, 0.0, true);
    range(GrainDuration, "GrainDuration", &DQTimeMillisecondsUnitsInstance, kGrainDurationLimits);
    range(AttDecRatio, "AttDecRatio", &DQAbstractUnitsInstance, kGrainAttDecRatioLimits);
    range(GrainSkew, "GrainSkew", &DQAbstractUnitsInstance, kGrainSkewLimits);
    c.AddProperty(table, MaxGrains, "MaxGrains", &DQAbstractUnitsInstance, 1.0, 20.0, true);
}

template <class Grain>
void PXGranularDelay<Grain>::Reset() noexcept
{
    voices.Reset();
    scheduler.Reset();
    for (NoiseGenerator* g : {&amplitudeDraws, &panningDraws, &pitchDraws, &delayDraws, &onsetDraws, &durationDraws,
                              &attDecDraws, &skewDraws, &noise})
        g->Restart();
    line.Reset();
    gains = {};
    dcBlocker.Reset();
    highPass.state = 0.0f;
    lowPass.state = 0.0f;
    limiter.Restart();
    lineFrozen = false;
    DQSetChanged(InputGain, Amplitude, Panning, DelayTime, Feedback, WetDryMix, PitchScaler, InteronsetTime,
                 QuantizeAmount, QuantizeClocks, GrainDuration, AttDecRatio, GrainSkew, Freeze, MaxGrains);
}

template <class Grain>
bool PXGranularDelay<Grain>::StartGrain(Grain& grain, uint32_t onset, bool frozen, bool held,
                                        double amplitudeGain) noexcept
{
    DrawGrainKind(grain);
    const double pan = panningDraws.Draw();
    const double skew = skewDraws.Draw();
    const double ratio = attDecDraws.Draw();
    const double amplitude = amplitudeDraws.Draw() * amplitudeGain;
    const double durationMs = durationDraws.Draw();
    grain.rate = static_cast<float>(pitchDraws.Draw());
    const double delayMs = delayDraws.Draw();
    grain.delay = PXGrainStartDelay(delayMs, onset, durationMs, grain.rate, frozen, line.Length());
    float left = 0.0f, right = 0.0f;
    panTable.Gains(pan, left, right);
    grain.envelope.Setup(durationMs, ratio, skew, amplitude, left, right, onset);

    if (!grain.Process(grainSource, OutletBuffer(0), OutletBuffer(1), held)) return false;
    if (held) grain.delay -= DQBlockSize / DQSampleRate;
    return true;
}

template <class Grain>
void PXGranularDelay<Grain>::Process() noexcept
{
    // Changed properties: the random ranges (and the high-pass that follows the shortest grain).
    PXTakeGrainRange(Amplitude, amplitudeDraws, kGrainAmplitudeLimits);
    PXTakeGrainRange(Panning, panningDraws, kGrainPanningLimits);
    PXTakeGrainRange(PitchScaler, pitchDraws, kGrainPitchScalerLimits);
    PXTakeGrainRange(DelayTime, delayDraws, kGrainDelayTimeLimits);
    PXTakeGrainRange(InteronsetTime, onsetDraws, kGrainInteronsetTimeLimits, true);
    if (PXTakeGrainRange(GrainDuration, durationDraws, kGrainDurationLimits))
        highPass.SetCorner(PXGranularHighPassCorner(durationDraws.offset), 3.1415926);
    PXTakeGrainRange(AttDecRatio, attDecDraws, kGrainAttDecRatioLimits);
    PXTakeGrainRange(GrainSkew, skewDraws, kGrainSkewLimits);
    TakeGrainKindChanges();
    // Freeze acts when its value differs from the one last applied: a write of the same value
    // (a control, automation) neither fades nor writes a block into a frozen line. The line is
    // held (not written) in a block only when it was frozen and stays so; the block in which
    // Freeze comes on is still written, faded out.
    Freeze.TakeChanged();
    const bool frozen = Freeze.Get();
    const bool held = frozen && lineFrozen;

    const DQSignal& in = InletSignal(0);
    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    left.Fill(0.0f);
    right.Fill(0.0f);

    // The grains sounding, then those whose onsets fall in this block. While the line is held,
    // a grain's delay shrinks by the block it moved on, since the write point stands still.
    for (Grain* g = voices.First(); g; g = voices.Next()) {
        if (!g->Process(grainSource, left, right, held))
            voices.ReleaseCurrent();
        else if (held)
            g->delay -= DQBlockSize / DQSampleRate;
    }
    const double amplitudeGain = DQGrainShapeGain(attDecDraws) * DQGrainOverlapGain(durationDraws, onsetDraws);
    // A grid point farther away than the line is long is taken as the farthest one it holds: a
    // grain's delay counts its wait, so a longer wait could only read past the line's far end, and
    // a grid of hours (QuantizeClocks in the thousands) would keep every voice waiting, silent,
    // long after the grid is set back.
    const DQDynSigContext* context = Context();
    const DQOnsetGrid grid =
        context ? DQOnsetGrid::ForBlock(context->running.load(), QuantizeAmount.Get(), QuantizeClocks.Get(),
                                        context->clockPosition.load(), context->samplesPerTick.load(),
                                        line.Length() - 2 * DQBlockSize)
                : DQOnsetGrid{};
    scheduler.ScheduleBlock(voices, MaxGrains.Get(), grid, onsetDraws, [&](Grain& g, uint32_t onset) noexcept {
        return StartGrain(g, onset, frozen, held, amplitudeGain);
    });

    // What goes into the line: noise, the input and the grains fed back. A NaN or infinity (from
    // the input) is taken out before the limiter, which would pass it on into the filters.
    noise.Process(work);
    work.AddSignalTimesScalar(in, static_cast<float>(WorkingValue(InputGain.Get(), -DQWorkingGainLimit,
                                                                  DQWorkingGainLimit, 0.0)));
    const float fb = PXGranularFeedbackGain(Feedback.Get(), amplitudeDraws, pitchDraws);
    work.AddSignalTimesScalar(left, fb);
    work.AddSignalTimesScalar(right, fb);
    DQDynSigContext::OutletLimiter::ReplaceNonFinite(work, limiter.clamp);
    DQDynSigContext::OutletLimiter::Process(limiter, work, work);
    OnePoleLowPassBlock(lowPass, work, work);
    OnePoleHighPassBlock(highPass, work, work);
    dcBlocker.ProcessBlock(work, work);
    ThresholdGateBlock(gateThreshold, work);

    if (frozen != lineFrozen) {
        PXFadeBlock(work, frozen);
        line.WriteBlock(work);
        lineFrozen = frozen;
    } else if (!frozen) {
        line.WriteBlock(work);
    }

    if (WetDryMix.TakeChanged()) SetWetDryGains(gains, WetDryMix.Get());
    MixWetDryBlock(gains, in, left);
    MixWetDryBlock(gains, in, right);
}
