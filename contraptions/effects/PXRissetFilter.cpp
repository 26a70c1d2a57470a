#include "PXRissetFilter.h"

#include <cmath>

#include "DQFiniteState.h"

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
