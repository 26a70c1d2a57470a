#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DQBlockHelpers.h"
#include "DQOpt.h"
#include "DQSignal.h"

// The circular buffer, fractional delay ramp and feedback ramp that DQComb and DQAllpass share.
// The buffer holds length + 1 floats; entry [length] mirrors entry [0] so that the interpolated
// read over the wrap needs no test. Between blocks the write position is a multiple of
// DQBlockSize in 0 .. length; it reaches length when a block filled the buffer's end and wraps
// at the start of the next block.
//
// The owner sets `delay` (samples) and `feedback` through their ramps, directly or through
// SetFrequency. Whatever it sets, a read stays inside the buffer: the delay used is clamped to
// [0, length), and a ramp left holding a value that is not a number is reset at the next block.
class DQFeedbackDelay {
public:
    double frequency = 440.0;  // Hz; the loop frequency SetFrequency stored, never read per block
    DQVInterp delay;           // delay in samples, fractional
    DQVInterp feedback;        // loop gain of the comb, coefficient g of the allpass

    // A buffer for delays up to maxDelaySeconds, rounded down to whole blocks plus one block.
    explicit DQFeedbackDelay(double maxDelaySeconds);
    DQFeedbackDelay(const DQFeedbackDelay&) = delete;
    DQFeedbackDelay& operator=(const DQFeedbackDelay&) = delete;
    ~DQFeedbackDelay();

    // Audio thread. frequency = f; the delay ramp heads for DQSampleRate / f samples (clamped to
    // the buffer). The first target after construction is taken at once.
    void SetFrequency(double f) noexcept;

    // Audio thread. The loop falls silent and writing starts over at the buffer's start, as when
    // built. The delay and the feedback ramps stay as they are: an owner that sets them afresh
    // resets them too (DQVInterp::Reset), so that their next targets are taken at once.
    void Reset() noexcept;

    uint32_t Length() const noexcept { return length; }
    uint32_t WritePosition() const noexcept { return writePosition; }
    const float* Buffer() const noexcept { return buffer; }

protected:
    // One block through the loop. For each sample: the delayed value y is read (the delay ramp
    // advancing per sample when kDelayPerSample, else once for the whole block), the input x
    // is taken, and kernel(i, y, x, gOut, gLoop) writes the output sample and returns the value
    // to store in the loop. The output is produced before the feedback ramp's step for the
    // sample and the loop value after it: gOut is the feedback before the step, gLoop after.
    // `in` may be the signal the kernel writes to.
    template <bool kDelayPerSample, typename Kernel>
    void RunBlock(const DQSignal& in, Kernel&& kernel) noexcept
    {
        SanitizeRamps();
        // A ramp at rest holds its value for the whole block, so the per-sample steps can be left
        // out: the loop below then reads one point and one gain for the block, with the same result.
        const bool feedbackMoves = feedback.steps > 0;
        if (kDelayPerSample && delay.steps > 0) {
            if (feedbackMoves)
                Loop<true, true>(in, kernel, ReadPoint{});
            else
                Loop<true, false>(in, kernel, ReadPoint{});
            return;
        }
        if (delay.steps > 0) delay.AdvanceBlock();
        const ReadPoint point = PointFor(delay.value);
        if (feedbackMoves)
            Loop<false, true>(in, kernel, point);
        else
            Loop<false, false>(in, kernel, point);
    }

private:
    // A loop gain above 1 in magnitude would grow without bound.
    static constexpr double kMaxFeedback = 1.0;

    struct ReadPoint {
        int32_t k = 1;       // whole samples back from the write position, 1 .. length
        float frac = 1.0f;   // weight of the entry k - 1 samples back, (0, 1]
    };

    ReadPoint PointFor(double d) const noexcept
    {
        // Clamp in double first: a float conversion of an out-of-range double is undefined.
        if (!(d >= 0.0)) d = 0.0;
        if (d > maxDelay) d = maxDelay;
        const float dv = static_cast<float>(d);
        ReadPoint p;
        p.k = _DQTruncate(dv + 1.0f);
        // Just below length, dv + 1 can round up to length + 1.
        if (p.k > static_cast<int32_t>(length)) p.k = static_cast<int32_t>(length);
        p.frac = static_cast<float>(p.k) - dv;
        return p;
    }

    float Read(uint32_t w, ReadPoint p) const noexcept
    {
        int32_t index = static_cast<int32_t>(w) - p.k;
        if (index < 0) index += static_cast<int32_t>(length);
        const float a = buffer[index];
        return a + (buffer[index + 1] - a) * p.frac;
    }

    void SanitizeRamps() noexcept;

    template <bool kDelayRamps, bool kFeedbackRamps, typename Kernel>
    void Loop(const DQSignal& in, Kernel& kernel, ReadPoint point) noexcept
    {
        double g = std::clamp(feedback.value, -kMaxFeedback, kMaxFeedback);
        uint32_t w = writePosition;
        if (w >= length) w = 0;  // the previous block filled the buffer's end
        for (uint32_t i = 0; i < DQBlockSize; ++i, ++w) {
            if constexpr (kDelayRamps) {
                delay.Step();
                point = PointFor(delay.value);
            }
            const float y = Read(w, point);
            const float x = in[i];
            const double gOut = g;
            if constexpr (kFeedbackRamps) {
                feedback.Step();
                g = std::clamp(feedback.value, -kMaxFeedback, kMaxFeedback);
            }
            float v = kernel(i, y, x, gOut, g);
            // A non-finite input or product must not circulate in the loop for ever.
            if (!std::isfinite(v)) v = 0.0f;
            buffer[w] = v;
            if (w == 0) buffer[length] = v;
        }
        writePosition = w;
    }

    uint32_t length;         // samples in the circular buffer, a positive multiple of DQBlockSize
    uint32_t writePosition;  // next index written; a multiple of DQBlockSize in 0 .. length between blocks
    float* buffer;           // length + 1 floats, owned
    float maxDelay;          // largest float below length: the longest delay a read may use
};
