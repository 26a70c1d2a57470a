#include "DQGrainEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

// Longest grain, in samples; a duration read from a document cannot make a length overflow.
constexpr double kMaxGrainSamples = 2147483647.0;

// x into [0, 1]; NaN gives 0.
double Fraction(double x) noexcept { return x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0); }

double Finite(double x) noexcept { return std::isfinite(x) ? x : 0.0; }

}  // namespace

void DQGrainEnvelope::Setup(double durationMs, double attDecRatio, double skew, double amplitude, float left,
                            float right, uint32_t onsetSamples) noexcept
{
    double n = 0.001 * durationMs * DQSampleRate;
    n = n > kMaxGrainSamples ? kMaxGrainSamples : (n > 0.0 ? n : 0.0);
    const double q = Fraction(attDecRatio);
    const double k = Fraction(skew);
    const double a = Finite(amplitude);
    const float l = static_cast<float>(Finite(left));
    const float r = static_cast<float>(Finite(right));

    sustain = static_cast<uint32_t>(n * q);
    attack = static_cast<uint32_t>((n - sustain) * k);
    decay = static_cast<uint32_t>(n - sustain - attack);

    envelope = attack > 0 ? 0.0f : static_cast<float>(a);
    envelope *= l;
    leftGain = l;
    // A silent left side has nothing to scale; the right side then stays silent as well.
    rightRatio = l != 0.0f ? r / l : 0.0f;
    if (!std::isfinite(rightRatio)) rightRatio = 0.0f;
    increment = attack > 0 ? static_cast<float>(a * l / attack) : 0.0f;
    onset = onsetSamples;
    state = Start;
}

bool DQGrainEnvelope::RunSegment(const DQSignal& source, DQSignal& left, DQSignal& right, uint32_t& i,
                                 uint32_t& remaining, float step) noexcept
{
    const uint32_t m = std::min(DQBlockSize - i, remaining);
    remaining -= m;
    for (const uint32_t end = i + m; i < end; ++i) {
        const float s = source[i] * envelope;
        left[i] += s;
        right[i] += s * rightRatio;
        envelope += step;
    }
    return remaining == 0;
}

void DQGrainEnvelope::Apply(const DQSignal& source, DQSignal& left, DQSignal& right) noexcept
{
    uint32_t i = 0;
    if (state == Start) {
        i = onset;
        onset = 0;
        state = Attack;
    }
    if (state == Attack) {
        if (!RunSegment(source, left, right, i, attack, increment)) return;
        state = Sustain;
    }
    if (state == Sustain) {
        if (!RunSegment(source, left, right, i, sustain, 0.0f)) return;
        if (decay > 0) increment = envelope / static_cast<float>(decay);
        state = Decay;
    }
    if (state == Decay) {
        if (RunSegment(source, left, right, i, decay, -increment)) state = Idle;
    }
}
