#include "PXRissetFilter.h"

#include <cmath>

#include "DQFiniteState.h"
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

// Up to Lanes filters' ProcessAdd (ProcessInto for the first with `into`) side by side.
template <int Lanes>
void ProcessFilterGroup(PXRissetFilter* const* filters, int n, const DQSignal& in, DQSignal& out, bool into) noexcept
{
    using V = rissetbank::Vectors<Lanes>;
    using Floats = typename V::Floats;
    using Doubles = typename V::Doubles;
    DQVInterp* ramps[Lanes];
    for (int k = 0; k < n; ++k) ramps[k] = &filters[k]->gain;
    typename V::Ramps g;
    if (!g.Load(ramps, n)) {  // a ramp stopping inside the block: one filter after another
        for (int k = 0; k < n; ++k) {
            if (into && k == 0)
                filters[k]->ProcessInto(in, out);
            else
                filters[k]->ProcessAdd(in, out);
        }
        return;
    }
    Doubles c0{}, c1{}, c2{}, c3{};
    Floats x1{}, x2{}, y1{}, y2{};
    for (int k = 0; k < n; ++k) {
        const BandPassBiquad& b = filters[k]->section;
        c0[k] = b.c0;
        c1[k] = b.c1;
        c2[k] = b.c2;
        c3[k] = b.c3;
        x1[k] = b.x1;
        x2[k] = b.x2;
        y1[k] = b.y1;
        y2[k] = b.y2;
    }
    const float* x = in.Samples();
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float xi = x[i];
        const Doubles xd = Doubles{} + static_cast<double>(xi);
        // BandPassBiquad::Tick in every lane.
        const Doubles yd = c0 * xd + c1 * __builtin_convertvector(x2, Doubles) -
                           c2 * __builtin_convertvector(y1, Doubles) - c3 * __builtin_convertvector(y2, Doubles);
        const Floats y = __builtin_convertvector(yd, Floats);
        x2 = x1;
        x1 = Floats{} + xi;
        y2 = y1;
        y1 = y;
        g.value += g.increment;
        const Doubles terms = __builtin_convertvector(y, Doubles) * g.value;
        o[i] = static_cast<float>(static_cast<double>(into ? 0.0f : o[i]) + V::Sum(terms));
    }
    for (int k = 0; k < n; ++k) {
        BandPassBiquad& b = filters[k]->section;
        b.x1 = x1[k];
        b.x2 = x2[k];
        b.y1 = y1[k];
        b.y2 = y2[k];
        b.KeepFinite();
    }
    g.Store(ramps, n);
}

}  // namespace

void PXRissetFilter::ProcessBank(PXRissetFilter* const* filters, int n, const DQSignal& in, DQSignal& out) noexcept
{
    if (n <= 0) {
        out.Fill(0.0f);
        return;
    }
    rissetbank::ForEachGroup(filters, n, [&]<int Lanes>(PXRissetFilter* const* group, int count, bool first) {
        ProcessFilterGroup<Lanes>(group, count, in, out, first);
    });
}
