#include "DQDelayLine.h"

#include <algorithm>
#include <cmath>

#include "DQOpt.h"
#include "DQSimd.h"

DQDelayLine::DQDelayLine(double seconds) : writePosition(0)
{
    double frames = seconds * DQSampleRate;
    // A negative, non-finite or absurd duration must not size the buffer; clamp to what a
    // 32-bit length can hold.
    constexpr double kMaxFrames = 1u << 30;
    if (!(frames > 0.0)) frames = 0.0;
    if (frames > kMaxFrames) frames = kMaxFrames;
    uint32_t n = static_cast<uint32_t>(frames);
    n = (n / DQBlockSize) * DQBlockSize;
    length = n + 2 * DQBlockSize;
    buffer = new float[length + 1]();
}

DQDelayLine::~DQDelayLine() { delete[] buffer; }

DQDelayLine& DQDelayLine::Clear() noexcept
{
    std::fill_n(buffer, length + 1, 0.0f);
    return *this;
}

void DQDelayLine::Reset() noexcept
{
    Clear();
    writePosition = 0;
}

void DQDelayLine::WriteBlock(const DQSignal& in) noexcept
{
    float* to = buffer + writePosition;
    std::copy_n(in.Samples(), DQBlockSize, to);
    // A NaN or infinite sample is stored as silence: read back through a feedback path it would
    // otherwise come round again for ever.
    if (!in.AllFinite())
        for (uint32_t i = 0; i < DQBlockSize; ++i)
            if (!std::isfinite(to[i])) to[i] = 0.0f;
    if (writePosition == 0) buffer[length] = buffer[0];
    writePosition += DQBlockSize;
    if (writePosition >= length) writePosition = 0;
}

double DQDelayLine::WrapPosition(double position) const noexcept
{
    const double len = length;
    if (position >= 0.0 && position < len) return position;
    if (!std::isfinite(position)) return 0.0;
    position = std::fmod(position, len);
    if (position < 0.0) position += len;
    if (position >= len) position = 0.0;  // fmod of a tiny negative value can round up to len
    return position;
}

// out[k] = float(b[i] + double(b[i + 1] - b[i]) * f), i stepping on from the read point and
// wrapping at the end. A block that does not wrap (the read point a block or more before the end;
// the guard point stands for entry 0) runs as one vector loop.
DQ_MULTIVERSION void DQDelayLine::ReadBlock(DQSignal& out, double delaySeconds) const noexcept
{
    const double p = WrapPosition(static_cast<double>(writePosition) - delaySeconds * DQSampleRate);
    uint32_t i = static_cast<uint32_t>(p);
    const double f = p - i;
    if (i + DQBlockSize <= length) {
        using namespace dqsimd;
        const Doubles fraction = Splat(f);
        const float* b = buffer + i;
        float* y = out.Samples();
        for (uint32_t k = 0; k < DQBlockSize; k += kLanes) {
            const Floats here = Load(b + k);
            const Floats difference = Load(b + k + 1) - here;
            Store(y + k, Narrow(Widen(here) + Widen(difference) * fraction));
        }
        return;
    }
    for (uint32_t k = 0; k < DQBlockSize; ++k) {
        out[k] = static_cast<float>(buffer[i] + (buffer[i + 1] - buffer[i]) * f);
        if (++i >= length) i -= length;
    }
}

DQDelayLine& DQDelayLine::ReadAtRate(DQSignal& out, double& delaySeconds, double rate) noexcept
{
    // A rate that is not a number reads at the recorded speed, and the caller's delay must not
    // be left holding a value that is not a number, or it would never recover.
    if (!std::isfinite(rate)) rate = 1.0;
    double position = static_cast<double>(writePosition) - delaySeconds * DQSampleRate;
    delaySeconds -= (rate - 1.0) * DQBlockSize / DQSampleRate;
    if (!std::isfinite(delaySeconds)) delaySeconds = 0.0;
    position = WrapPosition(position);
    float* y = out.Samples();
    if (rate >= 0.0 && position + rate * DQBlockSize < length - 1.0) {
        // The common case: the whole block reads forward without reaching the end of the line.
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            y[i] = _DQInterpLookup(buffer, static_cast<float>(position));
            position += rate;
        }
        return *this;
    }
    // A step larger than the line still moves within it.
    const float lengthF = static_cast<float>(length);
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        float p = static_cast<float>(position);
        if (p >= lengthF) p = 0.0f;  // rounding to float may reach the end
        y[i] = _DQInterpLookup(buffer, p);
        position += rate;
        if (position >= length) position -= length;
        if (position < 0.0 || position >= length) position = WrapPosition(position);
    }
    return *this;
}
