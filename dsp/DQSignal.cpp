/*
 * Each signal allocates one 64-byte aligned block of DQBlockSize floats at construction and frees
 * it at destruction, while samples may point into a lent slot instead. Every arithmetic operation
 * walks the block kLanes floats at a time through the dqsimd helpers, loading operands before
 * storing, and returns *this. The multiply-and-add forms widen to double and narrow once on store.
 */
#include "DQSignal.h"

#include <algorithm>
#include <new>

#include "DQSimd.h"

using namespace dqsimd;

namespace {
// The same alignment must be given to the aligned delete in the destructor.
constexpr std::align_val_t kBlockAlignment{64};

float* AllocateBlock()
{
    // Aligned array new throws std::bad_alloc instead of returning null, and leaves the floats
    // uninitialised, which is why every constructor fills or copies the block.
    return static_cast<float*>(::operator new[](DQBlockSize * sizeof(float), kBlockAlignment));
}
}  // namespace

DQSignal DQSilentSignal(0.0f);

DQSignal::DQSignal() : samples(AllocateBlock()), own(samples) { std::fill_n(samples, DQBlockSize, 0.0f); }

DQSignal::DQSignal(float value) : samples(AllocateBlock()), own(samples) { Fill(value); }

DQSignal::DQSignal(const DQSignal& other) : samples(AllocateBlock()), own(samples) { Copy(other); }

// Frees own, never samples: a lent slot belongs to the graph's arena, so a relocated signal does
// not free it.
DQSignal::~DQSignal() { ::operator delete[](own, kBlockAlignment); }

void DQSignal::Relocate(float* storage) noexcept
{
    // Null means go back to the own block; relocating to where the samples already are copies
    // nothing.
    float* target = storage ? storage : own;
    if (target == samples) return;
    // Copies before repointing so the contents survive the move; the slot left behind keeps its
    // old values.
    std::copy_n(samples, DQBlockSize, target);
    samples = target;
}

DQ_MULTIVERSION DQSignal& DQSignal::Copy(const DQSignal& a) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    // Copying a signal onto itself, including through operator=, is skipped.
    if (p != x)
        for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(p + i));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::Fill(float v) noexcept
{
    float* x = samples;
    const Floats s = Splat(v);
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, s);
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::Add(const DQSignal& a) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    // Passing *this as a is allowed: each vector of x is loaded before the store at the same
    // index, so Add(*this) doubles every sample.
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) + Load(p + i));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::AddScalar(float v) noexcept
{
    float* x = samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) + v);
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::Subtract(const DQSignal& a) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) - Load(p + i));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::SubtractScalar(float v) noexcept
{
    float* x = samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) - v);
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::Multiply(const DQSignal& a) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) * Load(p + i));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::Scale(float v) noexcept
{
    float* x = samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) * v);
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::Divide(const DQSignal& a) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) / Load(p + i));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::DivideByScalar(float v) noexcept
{
    float* x = samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(x + i) / v);
    return *this;
}

// The multiply-and-add forms keep product and sum in double and round once when storing:
// x[i] = float(double(x[i]) + double(a[i]) * double(v)).
DQSignal& DQSignal::AddSignalTimesScalar(const DQSignal& a, float v) noexcept { return AddSignalTimesDouble(a, v); }

DQ_MULTIVERSION DQSignal& DQSignal::AddSignalTimesDouble(const DQSignal& a, double v) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    // A float v forwarded from AddSignalTimesScalar converts to double exactly, so the double
    // splat loses nothing.
    const Doubles s = Splat(v);
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes)
        Store(x + i, Narrow(Widen(Load(x + i)) + Widen(Load(p + i)) * s));
    return *this;
}

DQSignal& DQSignal::AddScalarTimesSignal(float v, const DQSignal& a) noexcept { return AddSignalTimesScalar(a, v); }

// x[i] = float(double(x[i]) + double(a[i]) * double(b[i])).
DQ_MULTIVERSION DQSignal& DQSignal::AddProduct(const DQSignal& a, const DQSignal& b) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    const float* q = b.samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes)
        Store(x + i, Narrow(Widen(Load(x + i)) + Widen(Load(p + i)) * Widen(Load(q + i))));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::SetSignalTimesScalar(const DQSignal& a, float v) noexcept
{
    float* x = samples;
    const float* p = a.samples;
#pragma GCC unroll 4
    // The Set forms read only their arguments before writing x, so x may be a or b.
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(p + i) * v);
    return *this;
}

DQSignal& DQSignal::SetScalarTimesSignal(float v, const DQSignal& a) noexcept { return SetSignalTimesScalar(a, v); }

DQ_MULTIVERSION DQSignal& DQSignal::SetSum(const DQSignal& a, const DQSignal& b) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    const float* q = b.samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(p + i) + Load(q + i));
    return *this;
}

DQ_MULTIVERSION DQSignal& DQSignal::SetProduct(const DQSignal& a, const DQSignal& b) noexcept
{
    float* x = samples;
    const float* p = a.samples;
    const float* q = b.samples;
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) Store(x + i, Load(p + i) * Load(q + i));
    return *this;
}

// x - x is 0 for a finite sample, NaN for an infinity or NaN.
DQ_MULTIVERSION bool DQSignal::AllFinite() const noexcept
{
    // One mask lane per vector position; a true comparison yields -1 in its lane, so OR keeps any
    // non-finite sample ever seen at that lane.
    Ints bad{};
    for (uint32_t i = 0; i < DQBlockSize; i += kLanes) {
        const Floats v = Load(samples + i);
        const Floats d = v - v;
        // d != d holds only for NaN.
        bad |= d != d;
    }
    Ints any = bad;
    // Folds the eight lane masks into lane 0; zero means no lane saw a non-finite sample.
    for (uint32_t k = 1; k < kLanes; ++k) any[0] |= bad[k];
    return any[0] == 0;
}
