#include "PXVaziraDezavu.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "PXWorkingValue.h"

namespace {

// The onset generator's fixed range: its draws u lie in 1.0e-05 .. 1.0, so -ln(u) stays finite.
constexpr double kIntervalOffset = 1.0e-05;
constexpr double kIntervalScale = 0.99999;

// A range property's bounds as a random range, each bound brought into [low, high] (NaN or an
// infinity: the fallback).
void SetWorkingRange(NoiseGenerator& g, const DQRange& r, double low, double high, double fallbackLow,
                     double fallbackHigh) noexcept
{
    g.SetRange(PXWorkingValue(r.low, low, high, fallbackLow), PXWorkingValue(r.high, low, high, fallbackHigh));
}

}  // namespace

PXVaziraDezavu::PXVaziraDezavu() : DQSignalProcessor(nullptr, 0, 2)
{
    // Every generator starts from the same seed, so a grain's draws share one normalised value.
    const uint32_t seed = NoiseGenerator::TimeSeed();
    for (NoiseGenerator* g : Draws()) g->Seed(seed);
    intervalDraw.SetRange(kIntervalOffset, kIntervalOffset + kIntervalScale);
}

std::array<NoiseGenerator*, 8> PXVaziraDezavu::Draws() noexcept
{
    return {&amplitudeDraw, &panDraw, &pitchDraw, &inskipDraw, &intervalDraw, &durationDraw, &attDecDraw, &skewDraw};
}

DQPropertyTable* PXVaziraDezavu::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* abstract = &DQAbstractUnitsInstance;
        const DQPropertyUnits* ms = &DQTimeMillisecondsUnitsInstance;
        c.AddProperty(table, File, "File", abstract, 0.0, 0.0, true);
        c.AddProperty(table, Amplitude, "Amplitude", &DQVolumeUnitsInstance, 0.0, 1.0, true);
        c.AddProperty(table, Panning, "Panning", &DQPanningUnitsInstance, 0.0, 1.0, true);
        c.AddProperty(table, Inskip, "Inskip", ms, 0.0, 15000.0, true);
        c.AddProperty(table, PitchScaler, "PitchScaler", &DQTranspositionUnitsInstance, 0.25, 4.0, true);
        c.AddProperty(table, Density, "Density", abstract, 0.1, 2000.0, true);
        c.AddProperty(table, QuantizeAmount, "QuantizeAmount", &DQFractionUnitsInstance, 0.0, 1.0, true);
        c.AddProperty(table, QuantizeClocks, "QuantizeClocks", abstract, 0.0, 0.0, true);
        c.AddProperty(table, GrainDuration, "GrainDuration", ms, 5.0, 500.0, true);
        c.AddProperty(table, AttDecRatio, "AttDecRatio", abstract, 0.0, 0.9, true);
        c.AddProperty(table, GrainSkew, "GrainSkew", abstract, 0.05, 0.95, true);
        c.AddProperty(table, MaxGrains, "MaxGrains", abstract, 1.0, 20.0, true);
    });
}

void PXVaziraDezavu::Reset() noexcept
{
    voices.Reset();
    scheduler.Reset();
    for (NoiseGenerator* g : Draws()) g->Restart();
}

void PXVaziraDezavu::LoadFile() noexcept
{
    // The grains point into the sample about to be dropped.
    voices.ReleaseAll();
    sample.Request(File.Get());
}

void PXVaziraDezavu::TakeChangedRanges() noexcept
{
    if (Amplitude.TakeChanged()) SetWorkingRange(amplitudeDraw, Amplitude.Get(), 0.0, DQWorkingGainLimit, 0.0, 0.0);
    // Panning, PitchScaler and Inskip are taken as they are: the pan table's ends hold any position,
    // and a grain reads only inside the data whatever its start and rate.
    if (Panning.TakeChanged()) panDraw.SetRange(Panning.GetLow(), Panning.GetHigh());
    if (PitchScaler.TakeChanged()) pitchDraw.SetRange(PitchScaler.GetLow(), PitchScaler.GetHigh());
    if (Inskip.TakeChanged()) inskipDraw.SetRange(Inskip.GetLow(), Inskip.GetHigh());
    if (GrainDuration.TakeChanged())
        SetWorkingRange(durationDraw, GrainDuration.Get(), 0.0, kLongestGrainMs, 30.0, 40.0);
    if (AttDecRatio.TakeChanged()) SetWorkingRange(attDecDraw, AttDecRatio.Get(), 0.0, 1.0, 0.5, 0.5);
    if (GrainSkew.TakeChanged()) SetWorkingRange(skewDraw, GrainSkew.Get(), 0.0, 1.0, 0.5, 0.5);
}

void PXVaziraDezavu::Process() noexcept
{
    if (File.TakeChanged()) LoadFile();
    // A sample that loaded starts the onsets afresh.
    if (sample.TakeLoaded() && sample.Table()) scheduler.Reset();
    TakeChangedRanges();

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    left.Fill(0.0f);
    right.Fill(0.0f);
    if (sample.FrameCount() == 0) return;

    for (PXBubbleGrain* grain = voices.First(); grain; grain = voices.Next())
        if (!grain->Process(left, right, sourceLeft, sourceRight)) voices.ReleaseCurrent();

    // Amplitude normalisation: the shape gain makes up for the sustain's share, the overlap gain
    // for grains that overlap on average (Density x mean duration of a second or more).
    density = PXWorkingValue(Density.Get(), kMinDensity, kMaxDensity, 10.0);
    const double meanDuration = 0.001 * (durationDraw.offset + 0.5 * durationDraw.scale) * DQSampleRate;
    const double overlap = density * meanDuration / DQSampleRate;
    amplitudeGain = DQGrainShapeGain(attDecDraw) * (overlap >= 1.0 ? 1.0 / std::sqrt(overlap) : 1.0);

    const DQDynSigContext* clock = Context();
    const DQOnsetGrid grid =
        clock ? DQOnsetGrid::ForBlock(clock->running.load(std::memory_order_relaxed), QuantizeAmount.Get(),
                                      QuantizeClocks.Get(), clock->clockPosition.load(std::memory_order_relaxed),
                                      clock->samplesPerTick.load(std::memory_order_relaxed))
              : DQOnsetGrid{};

    // A pending wait never exceeds twice the mean interval (a lowered Density takes effect soon).
    const double longestWait = std::trunc(2.0 / density * DQSampleRate);
    if (longestWait < static_cast<int32_t>(scheduler.samplesToNextOnset))
        scheduler.samplesToNextOnset = static_cast<uint32_t>(longestWait);

    scheduler.ScheduleBlock(
        voices, std::clamp(MaxGrains.Get(), 0, kGrainCount), grid,
        [this](PXBubbleGrain& grain, uint32_t onset) noexcept { return StartGrain(grain, onset); },
        [this]() noexcept { return DrawInterval(); });
}

bool PXVaziraDezavu::StartGrain(PXBubbleGrain& grain, uint32_t onset) noexcept
{
    PXBubbleGrain::Draws d;
    d.pan = panDraw.Draw();
    d.skew = skewDraw.Draw();
    d.attDecRatio = attDecDraw.Draw();
    d.amplitude = amplitudeDraw.Draw() * amplitudeGain;
    d.samples = 0.001 * durationDraw.Draw() * DQSampleRate;
    const double rateFactor = sample.Rate();
    d.rate = pitchDraw.Draw() * rateFactor;
    d.start = 0.001 * inskipDraw.Draw() * DQSampleRate * rateFactor;

    // A grain counts frames in 32 signed bits; no file of 16-bit frames comes near the limit.
    const uint32_t frames = std::min<uint32_t>(sample.FrameCount(), INT32_MAX);
    const PXBubbleGrain::Sample data{sample.Table(0)->Points(), sample.Table(1)->Points(),
                                     static_cast<int32_t>(frames), sample.IsStereo()};
    grain.Setup(data, d, onset);
    return grain.Process(OutletBuffer(0), OutletBuffer(1), sourceLeft, sourceRight);
}

double PXVaziraDezavu::DrawInterval() noexcept
{
    ++onsets;
    return -std::log(intervalDraw.Draw()) / density * DQSampleRate;
}
