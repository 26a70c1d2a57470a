#include "DQSignal.h"

#include <algorithm>
#include <new>

namespace {
constexpr std::align_val_t kBlockAlignment{64};

float* AllocateBlock()
{
    return static_cast<float*>(::operator new[](DQBlockSize * sizeof(float), kBlockAlignment));
}
}  // namespace

DQSignal DQSilentSignal(0.0f);

DQSignal::DQSignal() : samples(AllocateBlock()) { std::fill_n(samples, DQBlockSize, 0.0f); }

DQSignal::DQSignal(float value) : samples(AllocateBlock()) { std::fill_n(samples, DQBlockSize, value); }

DQSignal::DQSignal(const DQSignal& other) : samples(AllocateBlock())
{
    std::copy_n(other.samples, DQBlockSize, samples);
}

DQSignal::~DQSignal() { ::operator delete[](samples, kBlockAlignment); }

DQSignal& DQSignal::Copy(const DQSignal& a) noexcept
{
    if (&a != this) std::copy_n(a.samples, DQBlockSize, samples);
    return *this;
}

DQSignal& DQSignal::Fill(float v) noexcept
{
    std::fill_n(samples, DQBlockSize, v);
    return *this;
}

DQSignal& DQSignal::Add(const DQSignal& a) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] += a.samples[i];
    return *this;
}

DQSignal& DQSignal::AddScalar(float v) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] += v;
    return *this;
}

DQSignal& DQSignal::Subtract(const DQSignal& a) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] -= a.samples[i];
    return *this;
}

DQSignal& DQSignal::SubtractScalar(float v) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] -= v;
    return *this;
}

DQSignal& DQSignal::Multiply(const DQSignal& a) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] *= a.samples[i];
    return *this;
}

DQSignal& DQSignal::Scale(float v) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] *= v;
    return *this;
}

DQSignal& DQSignal::Divide(const DQSignal& a) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] /= a.samples[i];
    return *this;
}

DQSignal& DQSignal::DivideByScalar(float v) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] /= v;
    return *this;
}

// The multiply-and-add forms keep product and sum in double and round once when storing.
DQSignal& DQSignal::AddSignalTimesScalar(const DQSignal& a, float v) noexcept
{
    const double dv = v;
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        samples[i] = static_cast<float>(static_cast<double>(samples[i]) + static_cast<double>(a.samples[i]) * dv);
    return *this;
}

DQSignal& DQSignal::AddScalarTimesSignal(float v, const DQSignal& a) noexcept { return AddSignalTimesScalar(a, v); }

DQSignal& DQSignal::AddProduct(const DQSignal& a, const DQSignal& b) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        samples[i] = static_cast<float>(static_cast<double>(samples[i]) +
                                        static_cast<double>(a.samples[i]) * static_cast<double>(b.samples[i]));
    return *this;
}

DQSignal& DQSignal::SetSignalTimesScalar(const DQSignal& a, float v) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] = a.samples[i] * v;
    return *this;
}

DQSignal& DQSignal::SetScalarTimesSignal(float v, const DQSignal& a) noexcept { return SetSignalTimesScalar(a, v); }

DQSignal& DQSignal::SetProduct(const DQSignal& a, const DQSignal& b) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) samples[i] = a.samples[i] * b.samples[i];
    return *this;
}
