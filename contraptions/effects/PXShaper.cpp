/*
 * Waveshapes a mono block: the input, times a smoothed gain, is read through a table of the
 * weighted polynomial sum, then multiplied by a smoothed output gain that includes the table
 * pair's normalising gain. When weights change, Process rebuilds the idle shape and gain tables,
 * switches the current lookups to them and cross-fades from the previous shape over that block.
 * The fresh flag makes the first block build pair A/C and start both smoothers at their targets.
 */
#include "PXShaper.h"

#include <cmath>
#include <cstdio>

#include "DQOpt.h"
#include "DQPropertyUnits.h"
#include "PXWorkingValue.h"

namespace {

// The weight names, made once.
struct WeightNames {
    // Twelve characters hold the longest name, "Weight_27", and its terminator.
    char names[PXShaper::WeightCount][12];
    WeightNames()
    {
        for (int k = 0; k < PXShaper::WeightCount; ++k) std::snprintf(names[k], sizeof names[k], "Weight_%d", k);
    }
};

}  // namespace

// k counts table steps from minimum: shape lookups (minimum -1, perStep 1024) read v = 0.5 at k =
// 1536. Below the range the first point is returned, at or past its end the guard point, so inputs
// beyond plus or minus 1 hold the function's end values.
float PXShaper::Lookup::operator()(double v) const noexcept
{
    const double k = (v - minimum) * perStep;
    const float* points = table->Points();
    if (k < 0.0) return points[0];
    if (k >= table->Size()) return points[table->Size()];
    return _DQInterpLookup(points, static_cast<float>(k));
}

// The corner is the block rate, w = 2π (DQSampleRate / DQBlockSize) / sampleRate = 2π /
// DQBlockSize, and a = 1 - b gives unity gain at rest.
PXShaper::Smoother::Smoother()
{
    const double r = DQBlockSize / DQSampleRate;
    const double w = (1.0 / r) * 2.0 * 3.1415926 / sampleRate;
    const double c = 2.0 - std::cos(w);
    b = static_cast<float>(c - std::sqrt(c * c - 1.0));
    a = 1.0f - b;
}

// Weight_0 at 1 and the rest at 0 make S(x) = x.
PXShaper::PXShaper() : DQSignalProcessor(nullptr, 1, 1)
{
    const double one = 1.0;
    Weights[0].SetFromValue(&one);
    const double zero = 0.0;
    for (int k = 1; k < WeightCount; ++k) Weights[k].SetFromValue(&zero);
}

DQPropertyTable* PXShaper::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    static const WeightNames names;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, InputGain, "InputGain", &DQGainUnitsInstance, 0.0, 1.0, true);
        c.AddProperty(table, OutputGain, "OutputGain", &DQGainUnitsInstance, 0.0, 1.0, true);
        for (int k = 0; k < WeightCount; ++k)
            c.AddProperty(table, Weights[k], names.names[k], &DQAbstractUnitsInstance, 0.0, 1.0, true);
    });
}

// current holds P_{k+1} when weight k is added; weights[1] = 1 alone gives 2x² (P_2 = 2x·x - 0).
float PXShaper::ShapingFunction(const std::array<float, WeightCount>& weights, float x) noexcept
{
    float previous = 0.0f;  // P_0
    float current = x;      // P_1
    float sum = 0.0f;
    for (int k = 0; k < WeightCount; ++k) {
        sum += weights[k] * current;
        const float next = 2.0f * x * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

std::array<float, PXShaper::WeightCount> PXShaper::WorkingWeights() const noexcept
{
    std::array<float, WeightCount> w{};
    for (int k = 0; k < WeightCount; ++k) w[k] = static_cast<float>(PXWorkingValue(Weights[k].Get(), 0.0, 1.0, 0.0));
    return w;
}

void PXShaper::Rebuild(DQFunctionTable& shape, DQFunctionTable& gain) noexcept
{
    const std::array<float, WeightCount> w = WorkingWeights();
    float peak = 0.0f;
    // Each step fills index 1024 + n with S(n/1024) and 1023 - n with S(-n/1024). peak is the
    // largest |S| so far, so gain[n] = 1 / peak over the inputs an input gain of n/1024 reaches,
    // which is the index the gain lookup reads for that gain.
    for (uint32_t n = 0; n < GainTableSize; ++n) {
        const float x = static_cast<float>(n / 1024.0);
        const float positive = ShapingFunction(w, x);
        shape[1024 + n] = positive;
        peak = std::fmax(peak, std::fabs(positive));
        const float negative = ShapingFunction(w, -x);
        shape[1023 - n] = negative;
        peak = std::fmax(peak, std::fabs(negative));
        // An all-zero function gets gain 0, not an infinite one.
        gain[n] = peak == 0.0f ? 0.0f : 1.0f / peak;
    }
    shape.ExtendGuardPoint();
    gain.ExtendGuardPoint();
}

void PXShaper::Process() noexcept
{
    // All weight changes are taken at once, from the first changed weight on. A fresh start builds
    // the first pair of tables whatever changed, and plays them without a fade.
    const bool start = fresh;
    fresh = false;
    bool rebuild = start;
    // After the first changed weight, the later flags are cleared, so one rebuild takes them all;
    // at a start every flag is cleared.
    for (int k = 0; k < WeightCount; ++k) {
        if (rebuild)
            Weights[k].ClearChanged();
        else
            rebuild = Weights[k].TakeChanged();
    }
    // The fade reads the old shape through this pointer.
    const Lookup* previousShape = currentShape;
    if (start) {
        Rebuild(shapeA, gainC);
        currentShape = &shapeLookupA;
        currentGain = &gainLookupC;
    } else if (rebuild) {
        // The pairs alternate, A with C and B with D, so the pair being rebuilt is never the one
        // the previous shape still reads.
        const bool toB = currentShape == &shapeLookupA;
        Rebuild(toB ? shapeB : shapeA, toB ? gainD : gainC);
        currentShape = toB ? &shapeLookupB : &shapeLookupA;
        currentGain = toB ? &gainLookupD : &gainLookupC;
    }
    const bool fade = rebuild && !start;

    const double inputGain = PXWorkingGain(InputGain.Get(), 1.0);
    inputSmoother.target = static_cast<float>(inputGain);
    // The normalising gain is read at the input gain: 0.5 reads gain index 512.
    outputSmoother.target = static_cast<float>((*currentGain)(inputGain) * PXWorkingGain(OutputGain.Get(), 1.0));
    if (start) {
        inputSmoother.current = inputSmoother.target;
        outputSmoother.current = outputSmoother.target;
    }

    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);
    const Lookup& shape = *currentShape;
    if (!fade && inputSmoother.Settled() && outputSmoother.Settled()) {
        // Both gains stand still (every block once they have settled): the same samples without
        // the two smoothers' steps, each of which waits on the one before.
        const float inputGain = inputSmoother.current;
        const float outputGain = outputSmoother.current;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            float v = inputGain * in[i];
            if (v != v) v = 0.0f;
            out[i] = outputGain * shape(v);
        }
        return;
    }
    if (!fade) {
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            float v = inputSmoother.Step() * in[i];
            if (v != v) v = 0.0f;  // a NaN input plays as silence
            const float y = shape(v);
            out[i] = outputSmoother.Step() * y;
        }
        return;
    }
    const Lookup& old = *previousShape;
    constexpr float n = static_cast<float>(DQBlockSize);
    // The new shape's weight rises from 0 to (DQBlockSize - 1) / DQBlockSize; the next block plays
    // it alone.
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        float v = inputSmoother.Step() * in[i];
        if (v != v) v = 0.0f;
        const float fade = static_cast<float>(i) / n;
        const float mixed = shape(v) * fade + (1.0f - fade) * old(v);
        out[i] = outputSmoother.Step() * mixed;
    }
}
