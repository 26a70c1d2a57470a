#pragma once

#include <array>
#include <cstdint>

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQFunctionTable.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// The "Shaper" waveshaper: each input sample, times a smoothed input gain, is mapped through a
// shaping function S(x) = sum of Weight_k x P_{k+1}(x) over 28 polynomials (P_0 = 0, P_1 = x,
// P_{k+1} = 2 x P_k - P_{k-1}), then times a smoothed output gain that also divides by the peak of
// |S| over the range the input gain reaches. A weight change rebuilds the function into the idle
// pair of tables, and the block fades from the old tables to the new ones. The first block of a
// new processor, and the first after a reset, builds the tables and starts both gains at their
// targets: it plays at full level from its first sample.
class PXShaper : public DQSignalProcessor {
public:
    static constexpr int WeightCount = 28;
    static constexpr uint32_t ShapeTableSize = 2048;  // S over -1..1
    static constexpr uint32_t GainTableSize = 1024;   // 1 / peak over input gains 0..1

    PXShaper();

    // Under the graph lock, any thread. The next block starts as a new processor's first.
    void Reset() noexcept override { fresh = true; }
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    // S(x) for the given weights, in floats; the window's plot uses the same sum.
    static float ShapingFunction(const std::array<float, WeightCount>& weights, float x) noexcept;
    // The weights as the processor computes with them (finite, within 0..1).
    std::array<float, WeightCount> WorkingWeights() const noexcept;

    DQDoubleProperty InputGain{0.0};   // linear 0..1, before shaping
    DQDoubleProperty OutputGain{0.0};  // linear 0..1, after shaping
    std::array<DQDoubleProperty, WeightCount> Weights;  // "Weight_0" .. "Weight_27"

    // Smoother coefficients, for tests.
    float SmootherPole() const noexcept { return inputSmoother.b; }

private:
    // Maps a value from [minimum, minimum + step x size] onto a table, as the gain and shaping
    // lookups read.
    // The steps are powers of two (the table sizes are), so that multiplying by perStep divides
    // by the step exactly, at a fraction of a division's cost.
    struct Lookup {
        double minimum;
        double step;
        const DQFunctionTable* table;
        double perStep = 1.0 / step;
        float operator()(double v) const noexcept;
    };
    static_assert((ShapeTableSize & (ShapeTableSize - 1)) == 0 && (GainTableSize & (GainTableSize - 1)) == 0,
                  "table steps that are powers of two");
    // One step of a one-pole smoother with its corner at the block rate.
    struct Smoother {
        float sampleRate = static_cast<float>(DQSampleRate);
        float current = 0.0f;
        float a;
        float b;
        float target = 0.0f;
        Smoother();
        float Step() noexcept { return current = b * current + a * target; }
        // Whether the smoother stands still: its next step gives its current value, and so does
        // every step after it.
        bool Settled() const noexcept { return b * current + a * target == current; }
    };

    // Builds S and its normalising gains into the pair that is not current.
    void Rebuild(DQFunctionTable& shape, DQFunctionTable& gain) noexcept;

    DQStaticPropertyTable table;
    DQFunctionTable shapeA{ShapeTableSize};
    DQFunctionTable shapeB{ShapeTableSize};
    Lookup shapeLookupA{-1.0, 2.0 / ShapeTableSize, &shapeA};
    Lookup shapeLookupB{-1.0, 2.0 / ShapeTableSize, &shapeB};
    DQFunctionTable gainC{GainTableSize};
    DQFunctionTable gainD{GainTableSize};
    Lookup gainLookupC{0.0, 1.0 / GainTableSize, &gainC};
    Lookup gainLookupD{0.0, 1.0 / GainTableSize, &gainD};
    const Lookup* currentShape = &shapeLookupA;
    const Lookup* currentGain = &gainLookupC;
    Smoother inputSmoother;
    Smoother outputSmoother;
    bool fresh = true;  // the next block builds the tables at once and starts the gains at their targets
};
