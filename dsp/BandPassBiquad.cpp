#include "BandPassBiquad.h"

#include <cmath>

void BandPassBiquad::SetBandPass(double frequency, double q) noexcept
{
    const double w = 6.283185307179586 * frequency / DQSampleRate;
    const double alpha = std::sin(w) * std::sinh(1.0 / (2.0 * q));
    b0 = alpha;
    b2 = -alpha;
    a0 = 1.0 + alpha;
    a1 = -2.0 * std::cos(w);
    a2 = 1.0 - alpha;
    c0 = b0 / a0;
    c1 = b2 / a0;
    c2 = a1 / a0;
    c3 = a2 / a0;
}

// A recurrence: each output needs the two before it, so the block runs sample by sample, with
// the state in locals.
void BandPassBiquad::ProcessInPlace(DQSignal& signal) noexcept
{
    BandPassBiquad s = *this;
    for (uint32_t i = 0; i < DQBlockSize; ++i) signal[i] = s.Tick(signal[i]);
    x1 = s.x1;
    x2 = s.x2;
    y1 = s.y1;
    y2 = s.y2;
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) Reset();
}
