/*
 * Plays one grain block by block. Setup splits the drawn duration into attack, sustain and decay
 * counts and works out the pan gains. Process waits out whole blocks before the onset, has
 * FillSource read the sample into scratch by linear interpolation, and moves through the Attack,
 * Sustain, Decay and Finished states inside a block, with Turn applying the rotating envelope. The
 * counts fall across calls, so a segment can span many blocks, and the phasor and read position
 * carry over between them.
 */
#include "PXBubbleGrain.h"

#include <algorithm>
#include <cmath>

#include "GrainPanTable.h"

namespace {

constexpr double kLongestSegment = 0x7fffffff;  // samples; far beyond any duration a grain is given

// A segment length: trunc(samples), at least 1 (NaN counts as 1).
uint32_t SegmentLength(double samples) noexcept
{
    const double t = std::trunc(samples);
    // The negated test catches NaN as well as anything below 1, so 0.7 and -3 both give 1.
    if (!(t >= 1.0)) return 1;
    return static_cast<uint32_t>(std::min(t, kLongestSegment));
}

}  // namespace

PXBubbleGrain::PXBubbleGrain() { GrainPanTable::Instance(); }

void PXBubbleGrain::Setup(const Sample& sample, const Draws& draws, uint32_t onsetSamples) noexcept
{
    dataLeft = sample.left;
    dataRight = sample.right ? sample.right : sample.left;
    frames = sample.frames;
    stereo = sample.stereo;
    rate = draws.rate;
    position = draws.start;
    onset = onsetSamples;

    const double n = draws.samples;
    // For 1000 samples, AttDecRatio 0.5 and skew 0.25: sustain 500, attack trunc(500 x 0.25) =
    // 125, decay 375. Sustain may be 0, but attack and decay are at least 1, so StartHalfTurn
    // never divides by zero. A grain whose sustain takes all of n runs two samples longer.
    const double sustainLength = std::trunc(n * draws.attDecRatio);
    sustain = sustainLength >= 1.0 ? static_cast<uint32_t>(std::min(sustainLength, kLongestSegment)) : 0;
    attack = SegmentLength((n - sustain) * draws.skew);
    decay = SegmentLength(n - sustain - attack);

    // The pan position is not clamped: the table's ends hold it.
    const GrainPanTable& pan = GrainPanTable::Instance();
    // The 0.5 here and the envelope's top of 2 cancel, so at full envelope the gain is the
    // amplitude times the table value.
    leftGain = static_cast<float>(draws.amplitude * 0.5 * pan.Lookup(draws.pan));
    rightGain = static_cast<float>(draws.amplitude * 0.5 * pan.Lookup(1.0 - draws.pan));

    StartHalfTurn(attack, -1.0f);
    state = Attack;
}

void PXBubbleGrain::StartHalfTurn(uint32_t length, float startY) noexcept
{
    const float angle = kHalfTurn / static_cast<float>(length);
    sin = std::sin(angle);
    cos = std::cos(angle);
    x = 0.0f;
    y = startY;
}

bool PXBubbleGrain::Process(DQSignal& left, DQSignal& right, DQSignal& sourceLeft, DQSignal& sourceRight) noexcept
{
    if (state == Finished) return false;
    // An onset of exactly one block falls through, adds nothing here and starts at sample 0 of the
    // next block.
    if (onset > DQBlockSize) {
        onset -= DQBlockSize;
        return true;
    }
    float* outLeft = left.Samples();
    float* outRight = right.Samples();
    const float* srcLeft = sourceLeft.Samples();
    const float* srcRight = stereo ? sourceRight.Samples() : srcLeft;
    FillSource(onset, sourceLeft.Samples(), sourceRight.Samples());

    uint32_t i = onset;
    if (state == Attack) {
        const uint32_t m = std::min(DQBlockSize - i, attack);
        Turn(i, m, outLeft, outRight, srcLeft, srcRight);
        attack -= m;
        i += m;
        // A finished attack falls through into the sustain in the same block, and a zero sustain
        // goes straight on to the decay.
        if (attack == 0) state = Sustain;
    }
    if (state == Sustain) {
        const uint32_t m = std::min(DQBlockSize - i, sustain);
        const float l = 2.0f * leftGain, r = 2.0f * rightGain;
        for (uint32_t k = i; k < i + m; ++k) {
            outLeft[k] += srcLeft[k] * l;
            outRight[k] += srcRight[k] * r;
        }
        sustain -= m;
        i += m;
        if (sustain == 0) {
            // The decay starts a fresh phasor at y = 1 rather than continuing the attack's.
            StartHalfTurn(decay, 1.0f);
            state = Decay;
        }
    }
    if (state == Decay) {
        const uint32_t m = std::min(DQBlockSize - i, decay);
        decay -= m;
        // Finished is set before the last Turn, which still adds its m samples. The false return
        // tells the caller this block was the grain's last.
        if (decay == 0) state = Finished;
        Turn(i, m, outLeft, outRight, srcLeft, srcRight);
    }
    onset = 0;
    return state != Finished;
}

void PXBubbleGrain::FillSource(uint32_t from, float* outLeft, float* outRight) noexcept
{
    const double end = frames;
    const double step = rate;
    double p = position;
    uint32_t i = from;
    if (stereo) {
        for (; i < DQBlockSize && p >= 0.0 && p < end; ++i) {
            // p is at least 0 here, so the cast truncates to the floor. For p = 3.25, j = 3 and f
            // = 0.25 give 0.75 x d[3] + 0.25 x d[4]; the read takes the guard point when j is the
            // last frame.
            const int32_t j = static_cast<int32_t>(p);
            const float f = static_cast<float>(p - j);
            p += step;
            outLeft[i] = dataLeft[j] + (dataLeft[j + 1] - dataLeft[j]) * f;
            outRight[i] = dataRight[j] + (dataRight[j + 1] - dataRight[j]) * f;
        }
        // Only stereo data writes sourceRight; for mono data Process reads the left scratch for
        // both sides.
        std::fill(outRight + i, outRight + DQBlockSize, 0.0f);
    } else {
        for (; i < DQBlockSize && p >= 0.0 && p < end; ++i) {
            const int32_t j = static_cast<int32_t>(p);
            const float f = static_cast<float>(p - j);
            p += step;
            outLeft[i] = dataLeft[j] + (dataLeft[j + 1] - dataLeft[j]) * f;
        }
    }
    std::fill(outLeft + i, outLeft + DQBlockSize, 0.0f);
    // Where the data ended the position stays: every later block reads silence too.
    position = p;
}

void PXBubbleGrain::Turn(uint32_t i, uint32_t count, float* left, float* right, const float* sourceLeft,
                         const float* sourceRight) noexcept
{
    const float s = sin, c = cos, l = leftGain, r = rightGain;
    float px = x, py = y;
    for (uint32_t k = i; k < i + count; ++k) {
        // The envelope uses y after the rotation, so the first attack sample is already one step
        // above 0.
        const float ny = c * py + s * px;
        px = c * px - s * py;
        py = ny;
        const float envelope = py + 1.0f;
        left[k] += sourceLeft[k] * envelope * l;
        right[k] += sourceRight[k] * envelope * r;
    }
    x = px;
    y = py;
}
