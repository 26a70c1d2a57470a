#include "DQGrainEnvelope.h"

#include <algorithm>
#include <cmath>

#include "DQSimd.h"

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

// The envelope and the right ratio live in locals through the loop: kept in the object, every
// store to an output (a float that might be either) would reload them. A segment that holds the
// envelope still (the sustain) has no recurrence and runs as a vector loop.
bool DQGrainEnvelope::RunSegment(const DQSignal& source, DQSignal& left, DQSignal& right, uint32_t& i,
                                 uint32_t& remaining, float step) noexcept
{
    const uint32_t m = std::min(DQBlockSize - i, remaining);
    remaining -= m;
    const uint32_t end = i + m;
    if (step == 0.0f) {
        HoldSegment(source.Samples() + i, left.Samples() + i, right.Samples() + i, m, envelope, rightRatio);
        i = end;
        return remaining == 0;
    }
    float e = envelope;
    const float ratio = rightRatio;
    const float* x = source.Samples();
    float* l = left.Samples();
    float* r = right.Samples();
    for (; i < end; ++i) {
        const float s = x[i] * e;
        l[i] += s;
        r[i] += s * ratio;
        e += step;
    }
    envelope = e;
    return remaining == 0;
}

DQ_MULTIVERSION void DQGrainEnvelope::HoldSegment(const float* x, float* l, float* r, uint32_t m, float e,
                                                  float ratio) noexcept
{
    using namespace dqsimd;
    uint32_t k = 0;
    if (m >= kLanes) {
        const Floats ev = Splat(e);
        const Floats rv = Splat(ratio);
        for (; k + kLanes <= m; k += kLanes) {
            const Floats s = Load(x + k) * ev;
            Store(l + k, Load(l + k) + s);
            Store(r + k, Load(r + k) + s * rv);
        }
    }
    for (; k < m; ++k) {
        const float s = x[k] * e;
        l[k] += s;
        r[k] += s * ratio;
    }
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
