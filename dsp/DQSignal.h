#pragma once

#include <cstdint>

// Frames per processing block: the length of every DQSignal and the trip count of every block loop.
inline constexpr uint32_t DQBlockSize = 256;
// Sample rate in Hz; every time constant of the library and the processors derives from it.
inline constexpr double DQSampleRate = 44100.0;

// One block of DQBlockSize float samples. A value type: copying allocates a new block.
// The block is allocated once in the constructor, 64-byte aligned. Every whole-block operation
// works element by element (an argument may be the signal itself, or another whole block, never
// a partly overlapping one) and returns *this so that calls chain. The operations are vectorised
// and use AVX2 where the CPU has it (DQSimd.h); each sample comes out as the scalar expression
// written beside the operation computes it.
//
// The graph may lend an outlet's signal a slot of its outlet arena (Relocate), so that the blocks
// of a long chain lie side by side in evaluation order: the signal object stays where it is, but
// an outlet's Samples() pointer is only good until the graph's order next changes. Signals that
// are not outlets never move.
class DQSignal {
public:
    DQSignal();                      // contents cleared
    explicit DQSignal(float value);
    DQSignal(const DQSignal& other);
    DQSignal& operator=(const DQSignal& other) { return Copy(other); }
    ~DQSignal();

    float* Samples() noexcept { return samples; }
    const float* Samples() const noexcept { return samples; }
    float& operator[](uint32_t i) noexcept { return samples[i]; }
    float operator[](uint32_t i) const noexcept { return samples[i]; }

    DQSignal& Copy(const DQSignal& a) noexcept;
    DQSignal& Fill(float v) noexcept;
    DQSignal& Add(const DQSignal& a) noexcept;
    DQSignal& AddScalar(float v) noexcept;
    DQSignal& Subtract(const DQSignal& a) noexcept;
    DQSignal& SubtractScalar(float v) noexcept;
    DQSignal& Multiply(const DQSignal& a) noexcept;
    DQSignal& Scale(float v) noexcept;
    DQSignal& Divide(const DQSignal& a) noexcept;          // plain IEEE division, nothing tested
    DQSignal& DivideByScalar(float v) noexcept;
    DQSignal& AddSignalTimesScalar(const DQSignal& a, float v) noexcept;
    DQSignal& AddScalarTimesSignal(float v, const DQSignal& a) noexcept;
    DQSignal& AddSignalTimesDouble(const DQSignal& a, double v) noexcept;  // in double, rounded once
    DQSignal& AddProduct(const DQSignal& a, const DQSignal& b) noexcept;
    DQSignal& SetSignalTimesScalar(const DQSignal& a, float v) noexcept;
    DQSignal& SetScalarTimesSignal(float v, const DQSignal& a) noexcept;
    DQSignal& SetSum(const DQSignal& a, const DQSignal& b) noexcept;
    DQSignal& SetProduct(const DQSignal& a, const DQSignal& b) noexcept;

    // Whether every sample is a finite number.
    bool AllFinite() const noexcept;

    // Moves the samples, contents included, into `storage` (DQBlockSize floats, 64-byte aligned,
    // kept alive by the caller until the signal moves again), or back into the signal's own block
    // when `storage` is null. For the graph's outlet arena; the caller holds the graph lock.
    void Relocate(float* storage) noexcept;
    bool IsRelocated() const noexcept { return samples != own; }

private:
    float* samples;  // where the samples are: the own block, or a slot lent by the graph
    float* own;      // DQBlockSize floats, owned
};

// The one all-zero block every unconnected inlet reads. Nothing may write into it.
extern DQSignal DQSilentSignal;
