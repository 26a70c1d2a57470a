#include "PXRissetFilter.h"

#include <cmath>

#include "DQFiniteState.h"
#include "DQSimd.h"
#include "PXRissetBank.h"

void BandPassBiquad::KeepFinite() noexcept
{
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) PXRissetFilter::Reset(*this);
}

void PXRissetFilter::Reset(BandPassBiquad& section) noexcept
{
    section.x1 = section.x2 = section.y1 = section.y2 = 0.0f;
}

void PXRissetFilter::SetBandPass(BandPassBiquad& section, double frequency, double Q) noexcept
{
    const double w = 6.283185307179586 * frequency / DQSampleRate;
    const double alpha = std::sin(w) * std::sinh(1.0 / (2.0 * Q));
    section.b0 = alpha;
    section.b2 = -alpha;
    section.a0 = 1.0 + alpha;
    section.a1 = -2.0 * std::cos(w);
    section.a2 = 1.0 - alpha;
    section.c0 = section.b0 / section.a0;
    section.c1 = section.b2 / section.a0;
    section.c2 = section.a1 / section.a0;
    section.c3 = section.a2 / section.a0;
}

void PXRissetFilter::ProcessInto(const DQSignal& in, DQSignal& out) noexcept
{
    BandPassBiquad s = section;  // in registers: stores to `out` could otherwise alias it
    DQVInterp g = gain;
    const float* x = in.Samples();
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float y = s.Tick(x[i]);
        g.Step();
        o[i] = static_cast<float>(g.value * y);
    }
    section = s;
    gain = g;
    section.KeepFinite();
}

void PXRissetFilter::ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
{
    BandPassBiquad s = section;
    DQVInterp g = gain;
    const float* x = in.Samples();
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float y = s.Tick(x[i]);
        g.Step();
        o[i] = static_cast<float>(o[i] + g.value * y);
    }
    section = s;
    gain = g;
    section.KeepFinite();
}

namespace {

// Four doubles, four floats: one AVX register of doubles. The bank's groups of eight lanes are two
// such quads, so that every operation maps onto whole registers.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));
typedef float QuadF __attribute__((vector_size(4 * sizeof(float))));

[[gnu::always_inline]] inline Quad Splat(double x) noexcept { return Quad{x, x, x, x}; }

// The filters of a group of eight or four lanes (two quads or one), or of two groups, the second's
// lanes after the first's, side by side, one lane each; lanes past a group's filters hold 0. The sections' states are kept
// widened to double (each value is a float, as in the section). The two last inputs are the same
// in every lane once the block has run two samples, so from then on they come from the input.
template <int Quads>
struct FilterQuads {
    PXRissetFilter* filters[4 * Quads];
    int n = 0;
    Quad c0[Quads]{}, c1[Quads]{}, c2[Quads]{}, c3[Quads]{};
    Quad y1[Quads]{}, y2[Quads]{};
    Quad x1[Quads]{}, x2[Quads]{};  // at the start of the block
    Quad value[Quads]{}, increment[Quads]{};  // the gain ramps; 0 for a ramp at rest

    // The filters into the lanes from `lane` on; false when a gain ramp stops inside the block,
    // which the lanes do not follow.
    [[gnu::always_inline]] bool Load(PXRissetFilter* const* group, int count, int lane) noexcept
    {
        for (int k = 0; k < count; ++k) {
            const DQVInterp& g = group[k]->gain;
            if (g.steps > 0 && g.steps < static_cast<int32_t>(DQBlockSize)) return false;
        }
        for (int k = 0; k < count; ++k) {
            PXRissetFilter* f = group[k];
            const int q = (lane + k) / 4, l = (lane + k) % 4;
            filters[lane + k] = f;
            c0[q][l] = f->section.c0;
            c1[q][l] = f->section.c1;
            c2[q][l] = f->section.c2;
            c3[q][l] = f->section.c3;
            x1[q][l] = f->section.x1;
            x2[q][l] = f->section.x2;
            y1[q][l] = f->section.y1;
            y2[q][l] = f->section.y2;
            value[q][l] = f->gain.value;
            increment[q][l] = f->gain.steps > 0 ? f->gain.increment : 0.0;
        }
        if (lane + count > n) n = lane + count;
        return true;
    }

    // The state after the block, whose last two inputs (widened) were `last` and `beforeLast`.
    [[gnu::always_inline]] void Store(double last, double beforeLast) noexcept
    {
        for (int k = 0; k < n; ++k) {
            const int q = k / 4, l = k % 4;
            BandPassBiquad& b = filters[k]->section;
            b.x1 = static_cast<float>(last);
            b.x2 = static_cast<float>(beforeLast);
            b.y1 = static_cast<float>(y1[q][l]);
            b.y2 = static_cast<float>(y2[q][l]);
            b.KeepFinite();
            DQVInterp& g = filters[k]->gain;
            g.value = value[q][l];
            if (g.steps > 0) g.steps -= static_cast<int32_t>(DQBlockSize);
        }
    }
};

// The sum of a group's lanes: its quads added, then pairwise (as rissetbank::Vectors::Sum).
template <int Quads>
[[gnu::always_inline]] inline double GroupSum(const Quad* t) noexcept
{
    typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
    Quad b = t[0];
    if constexpr (Quads == 2) b = t[0] + t[1];
    const Pair c = __builtin_shufflevector(b, b, 0, 1) + __builtin_shufflevector(b, b, 2, 3);
    return c[0] + c[1];
}

// A group of QuadsA quads (and, with QuadsB, a second group after it) over the block in one loop,
// the second's sum added after the first's, each rounded to float: the samples of the groups run
// one after another, while their recursions overlap. With Into the first group overwrites `out`.
// The loops over the quads are unrolled, so that the state stays in registers.
template <bool Into, int QuadsA, int QuadsB>
[[gnu::always_inline]] inline void RunQuads(FilterQuads<QuadsA + QuadsB>& f, const DQSignal& in, DQSignal& out) noexcept
{
    constexpr int Quads = QuadsA + QuadsB;
    Quad c0[Quads], c1[Quads], c2[Quads], c3[Quads], y1[Quads], y2[Quads], x2[Quads], value[Quads], increment[Quads];
#pragma GCC unroll 4
    for (int q = 0; q < Quads; ++q) {
        c0[q] = f.c0[q];
        c1[q] = f.c1[q];
        c2[q] = f.c2[q];
        c3[q] = f.c3[q];
        y1[q] = f.y1[q];
        y2[q] = f.y2[q];
        value[q] = f.value[q];
        increment[q] = f.increment[q];
    }
    const float* x = in.Samples();
    float* o = out.Samples();
    // Widened through a sum with 0, as a sum of vectors with zeros would (-0 becomes +0).
    const auto widen = [x](uint32_t i) { return 0.0 + static_cast<double>(x[i]); };
    // One sample: BandPassBiquad::Tick and the gain ramp's step in every lane, x2 holding each
    // lane's last-but-one input; the groups' sums of the lanes' outputs times their gains.
    const auto sample = [&](uint32_t i) {
        const Quad xi = Splat(widen(i));
        Quad t[Quads];
#pragma GCC unroll 4
        for (int q = 0; q < Quads; ++q) {
            const Quad yd = c0[q] * xi + c1[q] * x2[q] - c2[q] * y1[q] - c3[q] * y2[q];
            const Quad y = __builtin_convertvector(__builtin_convertvector(yd, QuadF), Quad);
            y2[q] = y1[q];
            y1[q] = y;
            value[q] += increment[q];
            t[q] = y * value[q];
        }
        float sum = static_cast<float>(static_cast<double>(Into ? 0.0f : o[i]) + GroupSum<QuadsA>(t));
        if constexpr (QuadsB > 0) sum = static_cast<float>(static_cast<double>(sum) + GroupSum<QuadsB>(t + QuadsA));
        o[i] = sum;
    };
    // The first two samples take each lane's own last inputs.
#pragma GCC unroll 4
    for (int q = 0; q < Quads; ++q) x2[q] = f.x2[q];
    sample(0);
#pragma GCC unroll 4
    for (int q = 0; q < Quads; ++q) x2[q] = f.x1[q];
    sample(1);
    for (uint32_t i = 2; i < DQBlockSize; ++i) {
        const Quad before = Splat(widen(i - 2));
#pragma GCC unroll 4
        for (int q = 0; q < Quads; ++q) x2[q] = before;
        sample(i);
    }
#pragma GCC unroll 4
    for (int q = 0; q < Quads; ++q) {
        f.y1[q] = y1[q];
        f.y2[q] = y2[q];
        f.value[q] = value[q];
    }
    f.Store(widen(DQBlockSize - 1), widen(DQBlockSize - 2));
}

// The filters of a group one after another (its first with ProcessInto when `into`).
void OneAfterAnother(PXRissetFilter* const* group, int count, const DQSignal& in, DQSignal& out, bool into) noexcept
{
    for (int k = 0; k < count; ++k) {
        if (into && k == 0)
            group[k]->ProcessInto(in, out);
        else
            group[k]->ProcessAdd(in, out);
    }
}

template <int QuadsA, int QuadsB>
[[gnu::always_inline]] inline void RunQuads(FilterQuads<QuadsA + QuadsB>& f, const DQSignal& in, DQSignal& out, bool into) noexcept
{
    if (into)
        RunQuads<true, QuadsA, QuadsB>(f, in, out);
    else
        RunQuads<false, QuadsA, QuadsB>(f, in, out);
}

// A group of QuadsA quads holding countA filters, and a second of QuadsB quads holding countB
// after it (none when countB is 0), over the block.
template <int QuadsA, int QuadsB>
[[gnu::always_inline]] inline void ProcessGroups(PXRissetFilter* const* filters, int countA, int countB,
                                                 const DQSignal& in, DQSignal& out, bool into) noexcept
{
    if (countB > 0) {
        FilterQuads<QuadsA + QuadsB> both;
        if (both.Load(filters, countA, 0) && both.Load(filters + countA, countB, 4 * QuadsA)) {
            RunQuads<QuadsA, QuadsB>(both, in, out, into);
            return;
        }
    }
    FilterQuads<QuadsA> a;
    if (a.Load(filters, countA, 0))
        RunQuads<QuadsA, 0>(a, in, out, into);
    else
        OneAfterAnother(filters, countA, in, out, into);
    if (countB <= 0) return;
    FilterQuads<QuadsB> b;
    if (b.Load(filters + countA, countB, 0))
        RunQuads<QuadsB, 0>(b, in, out, false);
    else
        OneAfterAnother(filters + countA, countB, in, out, false);
}

}  // namespace

// The groups of rissetbank::ForEachGroup, two at a time in one loop.
DQ_MULTIVERSION void PXRissetFilter::ProcessBank(PXRissetFilter* const* filters, int n, const DQSignal& in,
                                                 DQSignal& out) noexcept
{
    if (n <= 0) {
        out.Fill(0.0f);
        return;
    }
    for (int k = 0; k < n;) {
        const int countA = rissetbank::GroupSize(n - k);
        const int countB = rissetbank::GroupSize(n - k - countA);
        const bool into = k == 0;
        if (countA > 4) {
            if (countB > 4)
                ProcessGroups<2, 2>(filters + k, countA, countB, in, out, into);
            else
                ProcessGroups<2, 1>(filters + k, countA, countB, in, out, into);
        } else {
            ProcessGroups<1, 1>(filters + k, countA, countB, in, out, into);
        }
        k += countA + countB;
    }
}
