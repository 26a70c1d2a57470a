#include "PXBassline.h"

#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "DQClockTicks.h"
#include "DQDynSigContext.h"
#include "DQPropertyUnits.h"
#include "DQWorkingValue.h"
#include "PXSynthTables.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNoiseUnit = 1.0 / 32768.0;  // 2^-15: the 15 random bits into [0, 1)
constexpr double kLevelEnvelopeEnd = 0.8;
const double kLevelEnvelopeBase = std::exp(-7.0);

// A control value as the voice uses it: 0..1, NaN as 0. The property keeps what was stored.
double Unit(const DQDoubleProperty& p) noexcept { return WorkingValue(p.Get(), 0.0, 1.0, 0.0); }

bool Bit(int32_t word, int64_t step) noexcept { return ((static_cast<uint32_t>(word) >> step) & 1u) != 0; }

const std::array<float, 128> kNoteTable = [] {
    std::array<float, 128> t{};
    for (int n = 0; n < 128; ++n) t[static_cast<size_t>(n)] = static_cast<float>(440.0 * std::pow(2.0, (n - 69) / 12.0));
    return t;
}();

DQ8Chars EightNotes(int8_t note)
{
    DQ8Chars n;
    n.fill(note);
    return n;
}

}  // namespace

void PXBassline::ExponentialSegment::SetBase(double newBase) noexcept
{
    base = static_cast<float>(newBase);
    ratio = static_cast<float>(std::pow(newBase, 1.0 / steps));
    scale = static_cast<float>((static_cast<double>(end) - start) / (1.0 - newBase));
}

void PXBassline::ExponentialSegment::SetEnds(float newStart, float newEnd) noexcept
{
    start = newStart;
    end = newEnd;
    scale = static_cast<float>((static_cast<double>(end) - start) / (1.0 - static_cast<double>(base)));
}

float PXBassline::ExponentialSegment::Next() noexcept
{
    if (count >= steps) return end;  // the count stops here rather than wrap after 2^32 blocks
    ++count;
    const float v = start + (1.0f - progress) * scale;
    progress *= ratio;
    return v;
}

float PXBassline::NoteFrequency(int note) noexcept { return kNoteTable[static_cast<size_t>(note & 127)]; }

int PXBassline::NoteOfStep(int step) const noexcept
{
    const int8_t byte = step < 8 ? Notes_0.GetChar(step) : Notes_1.GetChar(step - 8);
    return byte > 0 ? byte : 0;  // a byte read as signed never indexes below the table
}

PXBassline::PXBassline()
    : DQSignalProcessor(nullptr, 1, 1),
      glide(std::pow(0.997, 44100.0 / DQSampleRate * DQBlockSize)),
      glideComplement(1.0 - glide),
      oscillator(&sawTable, 0.0, 1.0),
      lfo(&lfoTable, 0.0, 1.0),
      noise(NoiseGenerator::TimeSeed(), -3.0517578125e-08, 6.103515625e-08),
      outputGain(20.0)
{
    PXSynthTables::FillSaw(sawTable);
    PXSynthTables::FillSquare(squareTable);
    lfoTable.AddSine(1.0f, 0.5f, 0.0f, 0.5f);

    cutoffEnvelope.steps = kEnvelopeBlocks;
    levelEnvelope.steps = kEnvelopeBlocks;
    levelEnvelope.SetEnds(1.0f, static_cast<float>(kLevelEnvelopeEnd));
    levelEnvelope.SetBase(kLevelEnvelopeBase);

    const DQ8Chars notes = EightNotes(36);
    Notes_0.SetChars(notes.data());
    Notes_1.SetChars(notes.data());
    PXBassline::Reset();
}

DQPropertyTable* PXBassline::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        const DQPropertyUnits* u = &DQAbstractUnitsInstance;
        c.AddProperty(table, Volume, "Volume", u, 0.0, 1.0, true);
        c.AddProperty(table, Mute, "Mute", u, 0.0, 1.0, true);
        c.AddProperty(table, Waveform, "Waveform", u, 0.0, 1.0, true);
        c.AddProperty(table, CutoffFreq, "CutoffFreq", u, 0.0, 1.0, true);
        c.AddProperty(table, Resonance, "Resonance", u, 0.0, 1.0, true);
        c.AddProperty(table, EnvMod, "EnvMod", u, 0.0, 1.0, true);
        c.AddProperty(table, Decay, "Decay", u, 0.0, 1.0, true);
        c.AddProperty(table, Accent, "Accent", u, 0.0, 1.0, true);
        c.AddProperty(table, Overdrive, "Overdrive", u, 0.0, 1.0, true);
        c.AddProperty(table, LFORate, "LFORate", u, 0.1, 1.0, true);
        c.AddProperty(table, LFODepth, "LFODepth", u, 0.0, 1.0, true);
        c.AddProperty(table, Gates, "Gates", u, 0.0, 0.0, true);
        c.AddProperty(table, Accents, "Accents", u, 0.0, 0.0, true);
        c.AddProperty(table, Ties, "Ties", u, 0.0, 0.0, true);
        c.AddProperty(table, Notes_0, "Notes_0", u, 0.0, 0.0, true);
        c.AddProperty(table, Notes_1, "Notes_1", u, 0.0, 0.0, true);
    });
}

void PXBassline::Reset() noexcept
{
    cutoffEnvelope.Finish();
    levelEnvelope.Finish();
    ramp.Silence();
    currentFrequency = kInitialFrequency;
    targetFrequency = kInitialFrequency;
    accentAmount = 0.0;
    latchedMute = false;
    Mute.SetChanged();
    oscillator.SetPhase(0.0);
    filter.Clear();
    lfo.SetPhase(0.0);
    noise.Restart();
    // The next block takes Volume as the output gain itself.
    outputGain.Reset();
    Volume.SetChanged();
}

void PXBassline::Process() noexcept
{
    if (Volume.TakeChanged()) outputGain.SetTarget(Unit(Volume));
    if (LFORate.TakeChanged()) {
        // The working rate keeps the first block's 0.0 (below the knob's range) as stored.
        const double r = Unit(LFORate);
        const double hz = 10.0 * r * r + 0.02;
        lfo.increment = kTableSize / ((DQSampleRate / DQBlockSize) / hz);
    }
    const double lfoValue = lfo.Tick();

    const double envMod = Unit(EnvMod);
    const double cutoffFreq = Unit(CutoffFreq);
    const double m = envMod + (1.0 - envMod) * Unit(LFODepth) * lfoValue;
    const double c0 = 195.0 * std::exp(1.38 * cutoffFreq);
    lowCutoff = c0 / (0.3 * m + 1.0);
    highCutoff = lowCutoff + lowCutoff * (1.0 - 0.5 * cutoffFreq) * (19.0 * m + 0.8);

    if (Resonance.TakeChanged()) {
        const double r = 3.0 * Unit(Resonance);
        filter.q = 1.0 / (12.0 * r * r + 1.0);
    }
    if (Decay.TakeChanged()) {
        const double d = 7.5 * Unit(Decay) - 10.0;
        cutoffEnvelope.SetBase(std::exp(-d * d));
    }
    if (Waveform.TakeChanged()) oscillator.table = Waveform.Get() == 0 ? &sawTable : &squareTable;

    cutoffEnvelope.SetEnds(static_cast<float>(highCutoff), static_cast<float>(lowCutoff));
    const double cutoff = cutoffEnvelope.Next() * (1.0 + 0.2 * accentAmount);
    filter.f = 2.0 * std::sin(kPi * cutoff / DQSampleRate);

    const double w = levelEnvelope.Next();
    const float amp = static_cast<float>(w * (0.16 * accentAmount + 0.7) * Unit(Volume));
    const float drive = static_cast<float>(1.0 + Unit(Overdrive));

    const DQDynSigContext* clock = Context();
    const bool running = clock && clock->running.load(std::memory_order_relaxed);
    const DQClockTicks ticks(clock ? clock->clockPosition.load(std::memory_order_relaxed) : 0.0,
                             clock ? clock->samplesPerTick.load(std::memory_order_relaxed) : 0.0);
    if (!running) ApplyTick(ticks.FirstTick(), false);
    ticks.Run([this, amp, drive](uint32_t from, uint32_t to) { RenderSamples(from, to, amp, drive); },
              [this, running](int64_t t) { ApplyTick(t, running); });
}

void PXBassline::ApplyTick(int64_t t, bool running) noexcept
{
    const int64_t u = DQClockTicks::Wrap(t, kPatternTicks);
    const int64_t step = u / kTicksPerStep;
    const int64_t subTick = u % kTicksPerStep;

    if (step == 0 && Mute.TakeChanged()) latchedMute = Mute.Get();
    const int note = NoteOfStep(static_cast<int>(step));
    const bool gate = !latchedMute && Bit(Gates.Get(), step) && running;

    if (subTick == 0 && note != 0 && gate) {
        targetFrequency = NoteFrequency(note);
        if (ramp.IsOn()) return;  // a tied note: the pitch glides, the envelopes go on
        currentFrequency = targetFrequency;
        levelEnvelope.Restart();
        cutoffEnvelope.Restart();
        ramp.Attack();
        oscillator.SetPhase(0.0);
        accentAmount = Bit(Accents.Get(), step) ? Unit(Accent) : 0.0;
        return;
    }
    const bool release = (subTick == 3 && !Bit(Ties.Get(), step)) || (subTick == 0 && !gate) || !running;
    if (release && ramp.IsOn()) ramp.Release();
}

void PXBassline::RenderSamples(uint32_t from, uint32_t to, float amp, float drive) noexcept
{
    const DQSignal& in = InletSignal(0);
    const bool useInlet = &in != &DQSilentSignal;
    const float* inSamples = in.Samples();
    float* out = OutletBuffer(0).Samples();
    oscillator.increment = kTableSize / (DQSampleRate / currentFrequency);
    const float g = 1.0f / drive;
    const float a = outputGain.a, b = outputGain.b, target = outputGain.target;
    float gain = outputGain.gain;
    // Once a step no longer changes the gain (a one-pole in float settles within a few thousand
    // samples of a change), every later step keeps it: the loop then skips the smoother's chain.
    const bool gainSettled = a * target + b * gain == gain;

    // The running states live in locals through the loop: kept in the object, every sample would
    // store them and load them back, and the filter's recursion would wait on memory each time.
    DQOscillator osc = oscillator;
    NoiseGenerator noiseFloor = noise;
    StateVariableFilter svf = filter;
    AttackReleaseRamp env = ramp;

    // The oscillator's samples first, in a loop of their own: its tick is a call, which inside the
    // filter's loop would spill the filter's states around every sample.
    std::array<float, DQBlockSize> oscillatorSamples;
    if (!useInlet) {
        for (uint32_t i = from; i < to; ++i) oscillatorSamples[i] = osc.Tick();
    }
    const float* source = useInlet ? inSamples : oscillatorSamples.data();

    for (uint32_t i = from; i < to; ++i) {
        const double x = static_cast<double>(source[i]) + noiseFloor.NextBits() * kNoiseUnit * noiseFloor.scale + noiseFloor.offset;
        float sample = static_cast<float>(svf.Tick(x));
        sample = static_cast<float>(sample * env.Step());

        // The shaper without branches (the sign of a sample is no better than a coin to the
        // branch predictor): a negative sample's sign moves onto the gain, exactly as negation.
        float y = sample * drive;
        const uint32_t sign = y < 0.0f ? 0x80000000u : 0u;
        y = std::bit_cast<float>(std::bit_cast<uint32_t>(y) ^ sign);
        const float gy = std::bit_cast<float>(std::bit_cast<uint32_t>(g) ^ sign);
        const float r = 2.0f - y;
        const float folded = 2.0f - r * r * r;
        y = y > 1.0f ? folded : y;
        sample = gy * y;

        if (!gainSettled) gain = a * target + b * gain;
        out[i] = gain * amp * sample;
    }
    oscillator = osc;
    noise = noiseFloor;
    filter = svf;
    ramp = env;
    outputGain.gain = gain;
    currentFrequency = currentFrequency * glide + targetFrequency * glideComplement;
}
