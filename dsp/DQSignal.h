#pragma once

#include <cstdint>

// Frames per processing block: the length of every DQSignal and the trip count of every block loop.
inline constexpr uint32_t DQBlockSize = 256;
// Sample rate in Hz; every time constant of the library and the processors derives from it.
inline constexpr double DQSampleRate = 44100.0;

// One block of DQBlockSize float samples. A value type: copying allocates a new block.
// The block is allocated once in the constructor, so a pointer to the samples stays valid
// for the signal's whole life. Every whole-block operation works element by element (an
// argument may be the signal itself) and returns *this so that calls chain.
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
    DQSignal& AddProduct(const DQSignal& a, const DQSignal& b) noexcept;
    DQSignal& SetSignalTimesScalar(const DQSignal& a, float v) noexcept;
    DQSignal& SetScalarTimesSignal(float v, const DQSignal& a) noexcept;
    DQSignal& SetProduct(const DQSignal& a, const DQSignal& b) noexcept;

private:
    float* samples;  // DQBlockSize floats, owned
};

// The one all-zero block every unconnected inlet reads. Nothing may write into it.
extern DQSignal DQSilentSignal;
