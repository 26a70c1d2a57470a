#include "PXArpeggiator.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "DQClockTicks.h"
#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "DQTableReads.h"
#include "DQWorkingValue.h"
#include "PXBassline.h"
#include "PXSynthTables.h"

namespace {

constexpr int kMovesUpOrDown = 34;      // an up or down move gives up after this many places
constexpr int kMovesUpAndDown = 66;     // an up-and-down move likewise
constexpr int kRandomSearchMoves = 33;  // a random move looks this far for a selected place

// A control value as the voice uses it, NaN as the fallback. The property keeps what was stored.
double Unit(const DQDoubleProperty& p, double low = 0.0, double high = 1.0) noexcept
{
    return WorkingValue(p.Get(), low, high, low);
}
int Whole(const DQIntProperty& p, int low, int high) noexcept { return std::clamp<int>(p.Get(), low, high); }
bool Bit(int32_t word, int64_t bit) noexcept { return ((static_cast<uint32_t>(word) >> bit) & 1u) != 0; }

}  // namespace

PXArpeggiator::PXArpeggiator()
    : DQSignalProcessor(nullptr, 0, 1),
      oscillator1(&sawTable, 0.0, 1.0),
      oscillator2(&squareTable, 0.0, 1.0),
      random(NoiseGenerator::TimeSeed(), 0.0, 1.0)
{
    PXSynthTables::FillSaw(sawTable);
    PXSynthTables::FillSquare(squareTable);
    sineTable.AddSine(1.0f, 1.0f, 0.0f, 0.0f);
    PXArpeggiator::Reset();
}

void PXArpeggiator::Reset() noexcept
{
    oscillator1.SetPhase(0.0);
    oscillator2.SetPhase(0.0);
    y1 = y2 = 0.0f;
    random.Restart();
    // The next block takes Volume as the amplitude itself.
    amplitude.Reset();
    Volume.SetChanged();
    frequency.gain = kInitialFrequency;
    frequency.target = kInitialFrequency;
    place = Place{};
    latchedMute = false;
    Mute.SetChanged();
}

DQPropertyTable* PXArpeggiator::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* u = &DQAbstractUnitsInstance;
        const DQPropertyUnits* fraction = &DQFractionUnitsInstance;
        c.AddProperty(table, Volume, "Volume", u, 0.0, 1.0, true);
        c.AddProperty(table, Mute, "Mute", u, 0.0, 1.0, true);
        c.AddProperty(table, Osc1Waveform, "Osc1Waveform", u, 0.0, 2.0, true);
        c.AddProperty(table, Osc2Waveform, "Osc2Waveform", u, 0.0, 2.0, true);
        c.AddProperty(table, Osc2Transpose, "Osc2Transpose", u, 0.0, 24.0, true);
        c.AddProperty(table, DetuneAmount, "DetuneAmount", u, 0.0, 1.0, true);
        c.AddProperty(table, OscBalance, "OscBalance", u, 0.0, 1.0, true);
        c.AddProperty(table, OscFeedback, "OscFeedback", u, 0.0, 1.0, true);
        c.AddProperty(table, Glide, "Glide", u, 0.0001, 1.0, true);
        c.AddProperty(table, Direction, "Direction", u, 0.0, 3.0, true);
        c.AddProperty(table, BaseOctave, "BaseOctave", u, 1.0, 8.0, true);
        c.AddProperty(table, CycleTranspose, "CycleTranspose", u, 1.0, 12.0, true);
        c.AddProperty(table, Range, "Range", u, 1.0, 8.0, true);
        c.AddProperty(table, RandomSkip, "RandomSkip", fraction, 0.0, 1.0, true);
        c.AddProperty(table, RandomRepeat, "RandomRepeat", fraction, 0.0, 1.0, true);
        c.AddProperty(table, CycleLength, "CycleLength", u, 0.0, 1024.0, true);
        c.AddProperty(table, Notes, "Notes", u, 0.0, 0.0, true);
        c.AddProperty(table, Triggers, "Triggers", u, 0.0, 0.0, true);
        c.AddProperty(table, Ties, "Ties", u, 0.0, 0.0, true);
    });
}

const DQFunctionTable* PXArpeggiator::WaveformTable(int32_t waveform) const noexcept
{
    if (waveform == 0) return &sineTable;
    if (waveform == 1) return &sawTable;
    return &squareTable;
}

int PXArpeggiator::RangeCycles() const noexcept { return Whole(Range, 1, 8); }

bool PXArpeggiator::Selected(int position) const noexcept { return Bit(Notes.Get(), position); }

void PXArpeggiator::Process() noexcept
{
    if (Volume.TakeChanged()) amplitude.SetTarget(Unit(Volume));
    if (OscBalance.TakeChanged()) {
        const double balance = Unit(OscBalance);
        w1 = static_cast<float>(std::sqrt(1.0 - balance));
        w2 = static_cast<float>(std::sqrt(balance));
    }
    if (Glide.TakeChanged()) {
        const double g = 0.25 * Unit(Glide, 0.0001, 1.0) + 0.0001;  // seconds
        const double c = 2.0 - std::cos(2.0 * 3.1415926 * (1.0 / g) / DQSampleRate);
        frequency.b = static_cast<float>(c - std::sqrt(c * c - 1.0));
        frequency.a = 1.0f - frequency.b;
    }
    // When both change in one block, the detune's bit stays set and the ratio is taken again in
    // the next block.
    if (Osc2Transpose.TakeChanged() || DetuneAmount.TakeChanged()) {
        const double transpose = Unit(Osc2Transpose, 0.0, 24.0);
        ratio = static_cast<float>(std::pow(1.059463094359, transpose) * (1.0 + 0.059463094359 * Unit(DetuneAmount)));
    }
    if (Osc1Waveform.TakeChanged()) oscillator1.table = WaveformTable(Osc1Waveform.Get());
    if (Osc2Waveform.TakeChanged()) oscillator2.table = WaveformTable(Osc2Waveform.Get());

    // The tick rule runs whether or not the clock runs; only triggers need it running.
    const DQDynSigContext* clock = Context();
    const bool running = clock && clock->running.load(std::memory_order_relaxed);
    const DQClockTicks ticks(clock ? clock->clockPosition.load(std::memory_order_relaxed) : 0.0,
                             clock ? clock->samplesPerTick.load(std::memory_order_relaxed) : 0.0);
    ticks.Run([this](uint32_t from, uint32_t to) { RenderSamples(from, to); },
              [this, running](int64_t t) { ClockTick(t, running); });
}

void PXArpeggiator::RenderSamples(uint32_t from, uint32_t to) noexcept
{
    float* out = OutletBuffer(0).Samples();
    if (latchedMute) {
        for (uint32_t i = from; i < to; ++i) out[i] = 0.0f;
        return;
    }
    const float d = static_cast<float>(2.0 * Unit(OscFeedback));
    if (d == 0.0f) {
        RenderUncoupled(from, to);
        return;
    }
    const float perHz = static_cast<float>(kTableSize / DQSampleRate);  // table points per cycle per sample
    const float fa = frequency.a, fb = frequency.b, ft = frequency.target;
    const float aa = amplitude.a, ab = amplitude.b, at = amplitude.target;
    float f = frequency.gain, amp = amplitude.gain;
    float a1 = y1, a2 = y2;
    // The oscillators run as locals through the loop, so that their phases stay in registers
    // instead of going through memory on every sample of the feedback loop.
    DQFMOscillator osc1 = oscillator1, osc2 = oscillator2;
    const float r = ratio, g1 = w1, g2 = w2;
    for (uint32_t i = from; i < to; ++i) {
        f = fa * ft + fb * f;
        osc1.increment = perHz * ((a2 * d + 1.0f) * f);
        osc2.increment = perHz * ((a1 * d + 1.0f) * f * r);
        a1 = osc1.Tick();
        a2 = osc2.Tick();
        amp = aa * at + ab * amp;
        out[i] = amp * (a1 * g1 + a2 * g2);
    }
    StoreRenderState(osc1, osc2, f, amp, a1, a2);
}

namespace {

// The bits of a float, so that a value counts as unchanged only when every bit is.
bool SameBits(float a, float b) noexcept { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

// Without feedback each oscillator's increment is f (times the ratio) per Hz: (a * 0 + 1) is 1
// for every value a table holds. The oscillators then no longer wait on each other's output, so
// the phases run first, sample by sample, and the tables are read for the whole stretch at once.
// A glide or volume at rest (its next value is its value, bit for bit) stays where it is.
void PXArpeggiator::RenderUncoupled(uint32_t from, uint32_t to) noexcept
{
    float position1[DQBlockSize], position2[DQBlockSize], gain[DQBlockSize];
    const float perHz = static_cast<float>(kTableSize / DQSampleRate);
    const float fa = frequency.a, fb = frequency.b, ft = frequency.target;
    const float aa = amplitude.a, ab = amplitude.b, at = amplitude.target;
    float f = frequency.gain, amp = amplitude.gain;
    const float r = ratio;
    // The oscillators as locals, so that their phases stay in registers through the loops.
    DQFMOscillator osc1 = oscillator1, osc2 = oscillator2;
    const bool fSettled = SameBits(fa * ft + fb * f, f);
    const bool ampSettled = SameBits(aa * at + ab * amp, amp);
    if (fSettled) {
        osc1.increment = perHz * (1.0f * f);
        osc2.increment = perHz * (1.0f * f * r);
        for (uint32_t i = from; i < to; ++i) {
            position1[i] = osc1.Advance();
            position2[i] = osc2.Advance();
        }
    } else {
        for (uint32_t i = from; i < to; ++i) {
            f = fa * ft + fb * f;
            osc1.increment = perHz * (1.0f * f);
            osc2.increment = perHz * (1.0f * f * r);
            position1[i] = osc1.Advance();
            position2[i] = osc2.Advance();
        }
    }
    if (ampSettled) {
        for (uint32_t i = from; i < to; ++i) gain[i] = amp;
    } else {
        for (uint32_t i = from; i < to; ++i) gain[i] = amp = aa * at + ab * amp;
    }
    float a1 = y1, a2 = y2;
    MixTwoTableReads(osc1.table->Points(), osc2.table->Points(), position1, position2, gain, w1, w2,
                     OutletBuffer(0).Samples(), from, to, a1, a2);
    StoreRenderState(osc1, osc2, f, amp, a1, a2);
}

void PXArpeggiator::StoreRenderState(const DQFMOscillator& osc1, const DQFMOscillator& osc2, float f,
                                     float amp, float a1, float a2) noexcept
{
    oscillator1 = osc1;
    oscillator2 = osc2;
    frequency.gain = f;
    amplitude.gain = amp;
    y1 = a1;
    y2 = a2;
}

void PXArpeggiator::ClockTick(int64_t t, bool running) noexcept
{
    const int32_t cycleLength = CycleLength.Get();
    if (cycleLength > 0 && DQClockTicks::Wrap(t, kTicksPerStep * cycleLength) == 0) {
        switch (Direction.Get()) {
        case 1: place = {kStepCount, RangeCycles() - 1, -1}; break;
        case 3: break;
        default: place = {0, 0, 1}; break;
        }
    }
    const int64_t u = DQClockTicks::Wrap(t, kPatternTicks);
    const int64_t step = u / kTicksPerStep;
    if (u % kTicksPerStep != 0) return;

    if ((step == 0 || step == kStepCount / 2) && Mute.TakeChanged()) latchedMute = Mute.Get();
    if (!Bit(Triggers.Get(), step) || latchedMute || !running) return;

    int note = NextNote();
    while (note > 127) note -= 12;
    const float f = PXBassline::NoteFrequency(note);
    frequency.target = f;
    const int64_t previous = step == 0 ? 0 : step - 1;
    if (!Bit(Ties.Get(), previous)) frequency.gain = f;
}

int PXArpeggiator::NextNote() noexcept
{
    if (random.Draw() > Unit(RandomRepeat)) {
        Advance();
        if (random.Draw() < Unit(RandomSkip)) Advance();
    }
    return Whole(BaseOctave, 1, 8) * 12 + place.cycle * Whole(CycleTranspose, 1, 12) + place.position;
}

void PXArpeggiator::Advance() noexcept
{
    const int range = RangeCycles();
    int& position = place.position;
    int& cycle = place.cycle;
    switch (Direction.Get()) {
    case 0:  // up
        for (int moves = 0; moves < kMovesUpOrDown; ++moves) {
            if (++position > kStepCount - 1) {
                position = 0;
                if (++cycle >= range) cycle = 0;
            }
            if (Selected(position)) break;
        }
        break;
    case 1:  // down
        for (int moves = 0; moves < kMovesUpOrDown; ++moves) {
            if (--position < 0) {
                position = kStepCount - 1;
                if (--cycle < 0) cycle = range - 1;
            }
            if (Selected(position)) break;
        }
        break;
    case 2:  // up and down: the turning note is not repeated
        for (int moves = 0; moves < kMovesUpAndDown; ++moves) {
            position += place.direction;
            if (position < 0) {
                position = kStepCount - 1;
                if (--cycle < 0) {
                    cycle = 0;
                    int lowest = 0;
                    while (lowest < 30 && !Selected(lowest)) ++lowest;
                    position = lowest + 1;
                    place.direction = 1;
                }
            } else if (position > kStepCount - 1) {
                position = 0;
                if (++cycle >= range) {
                    cycle = range - 1;
                    int highest = kStepCount - 1;
                    while (highest >= 2 && !Selected(highest)) --highest;
                    position = highest - 1;
                    place.direction = -1;
                }
            }
            if (Selected(position)) break;
        }
        break;
    default: {  // random: a selected place that differs from the current one
        int p = static_cast<int>(random.Draw() * kKeyCount);
        int c = static_cast<int>(random.Draw() * range);
        int moves = 0;
        do {
            if (--p < 0) {
                p = kStepCount - 1;
                if (--c < 0) c = range - 1;
            }
            ++moves;
        } while ((moves < kRandomSearchMoves && !Selected(p)) || (p == position && c == cycle));
        position = p;
        cycle = c;
        break;
    }
    }
}
