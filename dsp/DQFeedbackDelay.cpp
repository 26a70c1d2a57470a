#include "DQFeedbackDelay.h"

namespace {

// Float positions stay exact up to 2^24 samples (about 380 s), far beyond any owner's delay.
constexpr double kMaxFrames = (1u << 24) - DQBlockSize;

// A ramp holding or heading for a value that is not a number keeps what it can: a bad target
// is dropped, a bad value restarts from 0.
void Sanitize(DQVInterp& ramp) noexcept
{
    if (!std::isfinite(ramp.increment)) {
        ramp.increment = 0.0;
        if (ramp.steps > 0) ramp.steps = 0;
    }
    if (!std::isfinite(ramp.value)) {
        ramp.value = 0.0;
        ramp.increment = 0.0;
        if (ramp.steps > 0) ramp.steps = 0;
    }
}

}  // namespace

DQFeedbackDelay::DQFeedbackDelay(double maxDelaySeconds) : writePosition(0)
{
    double frames = maxDelaySeconds * DQSampleRate;
    if (!(frames > 0.0)) frames = 0.0;
    if (frames > kMaxFrames) frames = kMaxFrames;
    const uint32_t n = static_cast<uint32_t>(frames);
    length = (n / DQBlockSize) * DQBlockSize + DQBlockSize;
    buffer = new float[length + 1]();
    maxDelay = std::nextafter(static_cast<float>(length), 0.0f);
}

DQFeedbackDelay::~DQFeedbackDelay() { delete[] buffer; }

void DQFeedbackDelay::SetFrequency(double f) noexcept
{
    frequency = f;
    double target = DQSampleRate / f;
    // f of 0 or below, or not a number, asks for a delay the buffer cannot give.
    if (std::isnan(target) || target < 0.0) target = 0.0;
    if (target > maxDelay) target = maxDelay;
    delay.SetTarget(target);
}

void DQFeedbackDelay::Reset() noexcept
{
    std::fill_n(buffer, length + 1, 0.0f);
    writePosition = 0;
}

void DQFeedbackDelay::SanitizeRamps() noexcept
{
    Sanitize(delay);
    Sanitize(feedback);
}
