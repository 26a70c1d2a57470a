#include "PXDrums.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "DQClockTicks.h"
#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "DQTableReads.h"
#include "DQWorkingValue.h"

namespace {

// The order in which a step's hits are triggered: voice 1 before voice 0, so that with Gate0And1
// and both gated, voice 0 sounds and voice 1 is cut.
constexpr int kTriggerOrder[PXDrums::kVoiceCount] = {1, 0, 2, 3, 4};

// The bar starts, where mutes are latched.
constexpr int64_t kFirstBarStep = 0, kSecondBarStep = 16;

bool GateBit(int32_t gates, int64_t step) noexcept { return ((static_cast<uint32_t>(gates) >> step) & 1u) != 0; }

// Linear interpolation at a double position, so that frames beyond 2^24 are addressed exactly (a
// float position there rounds up to the next whole frame and may read past the guard point).
// 0 <= position < size of a table whose guard point is [size].
inline float LookupAt(const float* points, double position) noexcept
{
    const uint32_t i = static_cast<uint32_t>(position);
    const float frac = static_cast<float>(position - i);
    const float a = points[i];
    return a + (points[i + 1] - a) * frac;
}

}  // namespace

PXDrums::PXDrums() : DQSignalProcessor(nullptr, 0, 1) { PXDrums::Reset(); }

DQPropertyTable* PXDrums::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* gain = &DQGainUnitsInstance;
        const DQPropertyUnits* abstract = &DQAbstractUnitsInstance;
        c.AddProperty(table, Volume, "Volume", gain, 0.0, 1.0, true);
        c.AddProperty(table, Mute, "Mute", abstract, 0.0, 1.0, true);
        c.AddProperty(table, Gate0And1, "Gate0And1", abstract, 0.0, 0.0, true);
        for (int n = 0; n < kVoiceCount; ++n)
            c.AddProperty(table, File[n], ("File_" + std::to_string(n)).c_str(), abstract, 0.0, 0.0, true);
        for (int n = 0; n < kVoiceCount; ++n)
            c.AddProperty(table, VoiceVolume[n], ("Volume_" + std::to_string(n)).c_str(), gain, 0.0, 1.0, true);
        for (int n = 0; n < kVoiceCount; ++n)
            c.AddProperty(table, Gates[n], ("Gates_" + std::to_string(n)).c_str(), abstract, 0.0, 0.0, true);
        for (int n = 0; n < kVoiceCount; ++n)
            c.AddProperty(table, Mutes[n], ("Mutes_" + std::to_string(n)).c_str(), abstract, 0.0, 1.0, true);
    });
}

void PXDrums::Reset() noexcept
{
    for (int n = 0; n < kVoiceCount; ++n) {
        voices[n].position = voices[n].end;
        gains[n] = 0.0f;
        fadeSteps[n] = 0.0f;
        latchedVoiceMutes[n] = false;
    }
    latchedMute = false;
    Mute.SetChanged();
}

void PXDrums::Process() noexcept
{
    for (int n = 0; n < kVoiceCount; ++n) {
        bool changed = false;
        if (File[n].TakeChanged()) {
            samples[n].Request(File[n].Get());
            changed = true;
        }
        if (samples[n].TakeLoaded()) changed = true;
        if (changed) LoadVoice(n);
    }

    OutletBuffer(0).Fill(0.0f);
    const DQDynSigContext* clock = Context();
    if (clock && clock->running.load(std::memory_order_relaxed)) {
        // A stopped clock leaves the outlet silent and every voice where it is.
        const double samplesPerTick = clock->samplesPerTick.load(std::memory_order_relaxed);
        const DQClockTicks ticks(clock->clockPosition.load(std::memory_order_relaxed), samplesPerTick);
        ticks.Run([this](uint32_t from, uint32_t to) { Render(from, to); },
                  [this, samplesPerTick](int64_t t) { ApplyTick(t, samplesPerTick); });
    }
}

void PXDrums::LoadVoice(int n) noexcept
{
    const PXSampleSlot& sample = samples[n];
    Voice& v = voices[n];
    v.table = sample.Table();
    v.start = 0;
    v.end = sample.FrameCount();
    v.rate = sample.Rate();
    v.position = v.end;  // silent until the next hit
}

float PXDrums::HitGain(int n) const noexcept
{
    const double voice = WorkingValue(VoiceVolume[n].Get(), 0.0, 1.0, 0.0);
    const double master = WorkingValue(Volume.Get(), 0.0, 1.0, 0.0);
    return static_cast<float>(voice * master * kHeadroom);
}

void PXDrums::ApplyTick(int64_t t, double samplesPerTick) noexcept
{
    const int64_t u = DQClockTicks::Wrap(t, kPatternTicks);
    const int64_t step = u / kTicksPerStep;
    const int64_t subTick = u % kTicksPerStep;

    if (step == kFirstBarStep || step == kSecondBarStep) {
        if (Mute.TakeChanged()) latchedMute = Mute.Get();
        for (int n = 0; n < kVoiceCount; ++n) latchedVoiceMutes[n] = Mutes[n].Get();
    }
    if (latchedMute) return;

    const bool gate0And1 = Gate0And1.Get();
    if (subTick == 0) {
        for (int n : kTriggerOrder) {
            if (!GateBit(Gates[n].Get(), step)) continue;
            Voice& v = voices[n];
            if (latchedVoiceMutes[n]) {
                v.position = v.end;  // a muted voice's gated step cuts it off
                continue;
            }
            v.position = v.start;
            gains[n] = HitGain(n);
            fadeSteps[n] = 0.0f;
            if (gate0And1 && n < 2) {
                Voice& other = voices[1 - n];
                other.position = other.end;
            }
        }
    } else if (subTick == kTicksPerStep - 1) {
        // The last tick of a step: a voice about to be hit again fades its sound to 0 by the hit.
        const int64_t next = (step + 1) % kStepCount;
        for (int n = 0; n < kVoiceCount; ++n) {
            if (!GateBit(Gates[n].Get(), next) || latchedVoiceMutes[n]) continue;
            fadeSteps[n] = static_cast<float>(gains[n] / samplesPerTick);
            if (gate0And1 && n < 2) {
                const int other = 1 - n;
                fadeSteps[other] = static_cast<float>(gains[other] / samplesPerTick);
            }
        }
    }
}

void PXDrums::Render(uint32_t from, uint32_t to) noexcept
{
    float* out = OutletBuffer(0).Samples();
    for (int n = 0; n < kVoiceCount; ++n) {
        Voice& v = voices[n];
        if (!v.IsSounding() || from >= to) continue;
        const float* points = v.table->Points();
        const double end = v.end;
        const double rate = v.rate;
        const float fade = fadeSteps[n];
        double position = v.position;
        float gain = gains[n];
        uint32_t j = from;
        if (fade == 0.0f && rate == 1.0 && position >= 0.0 && position == std::floor(position)) {
            // A sample at the output rate from a whole frame (every hit starts on one) reads
            // whole frames, where the interpolation's fraction is 0: one vector loop.
            const uint32_t first = static_cast<uint32_t>(position);
            const uint32_t count = std::min(to - j, v.end - first);
            AddWholePositionReads(points + first, gain, out + j, count);
            position += count;
        } else if (fade == 0.0f) {
            for (; j < to && end > position; ++j, position += rate) out[j] += LookupAt(points, position) * gain;
        } else {
            for (; j < to; ++j) {
                if (end > position) {
                    out[j] += LookupAt(points, position) * gain;
                    position += rate;
                }
                gain -= fade;
                if (gain < 0.0f) gain = 0.0f;
            }
        }
        v.position = position;
        gains[n] = gain;
    }
}
