#include "PXLoopPlayer.h"

#include <algorithm>
#include <cmath>

#include "DQClockTicks.h"
#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"

namespace {

// Linear interpolation between frame k and k + 1 (the guard point after the last frame).
inline float Interpolate(const float* points, uint32_t k, float f) noexcept
{
    const float a = points[k];
    return a + (points[k + 1] - a) * f;
}

}  // namespace

PXLoopPlayer::PXLoopPlayer() : DQSignalProcessor(nullptr, 0, 2) { PXLoopPlayer::Reset(); }

void PXLoopPlayer::Reset() noexcept
{
    playing = true;
    Mute.SetChanged();
}

DQPropertyTable* PXLoopPlayer::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* u = &DQAbstractUnitsInstance;
        c.AddProperty(table, File, "File", u, 0.0, 0.0, true);
        c.AddProperty(table, BarCount, "BarCount", u, 0.0, 0.0, true);
        c.AddProperty(table, Stretch, "Stretch", u, 0.0, 1.0, true);
        c.AddProperty(table, Phase, "Phase", u, 0.0, 0.0, true);
        c.AddProperty(table, Mute, "Mute", u, 0.0, 1.0, true);
    });
}

void PXLoopPlayer::Process() noexcept
{
    if (File.TakeChanged()) sample.Request(File.Get());
    sample.TakeLoaded();

    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    const DQDynSigContext* clock = Context();
    const double samplesPerTick = clock ? clock->samplesPerTick.load(std::memory_order_relaxed) : 0.0;
    const DQClockTicks ticks(clock ? clock->clockPosition.load(std::memory_order_relaxed) : 0.0, samplesPerTick);

    // Only the block's first tick may take a change of Mute, and only when it starts a bar.
    if (ticks.IsTicking() && ticks.FirstOffset() < DQBlockSize &&
        DQClockTicks::Wrap(ticks.FirstTick(), kTicksPerBar) == 0 && Mute.TakeChanged())
        playing = !Mute.Get();

    const bool running = clock && clock->running.load(std::memory_order_relaxed);
    if (sample.FrameCount() == 0 || !running || !playing || !ticks.IsTicking()) {
        left.Fill(0.0f);
        right.Fill(0.0f);
        return;
    }

    const int32_t bars = std::clamp(BarCount.Get(), 1, kMaxBars);
    const double loopLength = samplesPerTick * static_cast<double>(kTicksPerBar) * bars;
    const double rate = Stretch.Get() ? sample.FrameCount() / loopLength : sample.Rate();
    if (!std::isfinite(loopLength * rate)) {  // a tempo beyond any use: nothing sensible to play
        left.Fill(0.0f);
        right.Fill(0.0f);
        return;
    }

    // Each stretch of samples belongs to the tick that ends it: its read position is counted back
    // from where that tick lies in the loop.
    int64_t nextTick = ticks.FirstTick();
    double nextOffset = ticks.FirstOffset();
    ticks.Run(
        [&](uint32_t from, uint32_t to) {
            RenderSegment(from, to, nextTick, nextOffset, samplesPerTick, loopLength, rate);
        },
        [&](int64_t t) {
            nextTick = t + 1;
            nextOffset += samplesPerTick;
        });
}

void PXLoopPlayer::RenderSegment(uint32_t from, uint32_t to, int64_t t, double tickOffset,
                                 double samplesPerTick, double loopLength, double rate) noexcept
{
    if (from >= to) return;
    float* outLeft = OutletBuffer(0).Samples();
    float* outRight = OutletBuffer(1).Samples();
    const float* pointsLeft = sample.Table(0)->Points();
    const float* pointsRight = sample.Table(1)->Points();
    const uint32_t frames = sample.FrameCount();
    const double frameCount = frames;
    const int64_t loopTicks = kTicksPerBar * std::clamp(BarCount.Get(), 1, kMaxBars);

    const int64_t u = DQClockTicks::Wrap(t, loopTicks);
    double p = (static_cast<double>(u) + static_cast<double>(kTicksPerSixteenth) * Phase.Get()) * samplesPerTick -
               (tickOffset - from);
    p = std::fmod(p, loopLength);
    if (p < 0.0) p += loopLength;
    // The clock's position carries roundings, so a tick's own place may come out a rounding hair
    // below 0 and wrap to the loop's very end: it is the loop's start.
    if (p >= loopLength - DQClockTicks::kRoundingHair) p = 0.0;
    double s = p * rate;

    uint32_t i = from;
    while (i < to) {
        for (; i < to && s < frameCount; ++i) {
            uint32_t k = static_cast<uint32_t>(s);
            const float f = static_cast<float>(s - k);
            s += rate;
            if (k >= frames) k = frames - 1;
            outLeft[i] = Interpolate(pointsLeft, k, f);
            outRight[i] = Interpolate(pointsRight, k, f);
        }
        if (i == to) break;
        if (!Stretch.Get()) {
            std::fill(outLeft + i, outLeft + to, 0.0f);
            std::fill(outRight + i, outRight + to, 0.0f);
            break;
        }
        s = std::fmod(s, frameCount);  // the loop's end: on from its start
        if (!(s >= 0.0 && s < frameCount)) s = 0.0;
    }
}
