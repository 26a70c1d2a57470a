#pragma once

#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"

// The DediDiravo contraption's processor: quantises each taken sample to BitDepth bits (after
// InputGain) and holds it for Decimation samples on average. One inlet, one outlet. InputGain does
// not change the level: the value is divided by the scale it was multiplied by, so the gain sets
// the quantisation step and, at high bit depths, the level at which the integer limit clips.
class PXDediDiravo : public DQSignalProcessor {
public:
    PXDediDiravo();

    // Under the graph lock, any thread. As a new processor: the phase at 0 and the held value
    // silent, so that the first sample is taken after as many samples as in a new one.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;
    // UI thread.
    DQPropertyTable* GetPropertyTable() override;

    DQDoubleProperty InputGain{1.0};   // linear, scales the signal before quantising
    DQDoubleProperty BitDepth{24.0};   // bits, fractional values allowed
    DQDoubleProperty Decimation{1.0};  // hold length in samples, fractional values allowed

    // The quantised integer's limits: one step wider on the positive side.
    static constexpr double kHighestStep = 8388608.0, kLowestStep = -8388607.0;

    // The working ranges: beyond 24 bits the integer limit would clip at a fraction of full scale,
    // below 1 sample every sample is taken anyway, and an increment far below 1 / 10^6 would stop
    // the float phase short of 1 for ever.
    static constexpr double kMinBitDepth = 1.0, kMaxBitDepth = 24.0;
    static constexpr double kMinDecimation = 1.0, kMaxDecimation = 1.0e6;

private:
    DQStaticPropertyTable table;
    float phase = 0.0f;           // 0 .. 1, a sample is taken when it reaches 1
    float phaseIncrement = 1.0f;  // 1 / Decimation per sample
    float held = 0.0f;            // the output value
    double scale = 8388608.0;     // 2 ^ (BitDepth - 1) x InputGain
    double inverseScale = 1.0 / 8388608.0;  // 1 / scale; 0 when the scale is 0 or not finite
};
