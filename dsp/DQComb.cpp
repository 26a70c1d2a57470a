/*
 * Runs the comb's block loop three ways. Each callback writes the delayed sample y to the output,
 * or adds it scaled by gain, and returns g * y + x as what the loop stores. Only ProcessFixedDelay
 * passes false to RunBlock.
 */
#include "DQComb.h"

namespace {

// The loop multiplies the delayed float sample by the feedback gain in double.
float LoopInput(float y, float x, double g) noexcept { return static_cast<float>(g * y + x); }

}  // namespace

void DQComb::SetReverbTime(double t) noexcept
{
    // For example, at 100 Hz and t = 1 s the period is 0.01 s, so the target is 0.001 ^ 0.01 ≈
    // 0.933.
    feedback.SetTarget(std::pow(0.001, (1.0 / frequency) / t));
}

void DQComb::Process(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<true>(in, [&out](uint32_t i, float y, float x, double, double g) noexcept {
        out[i] = y;
        return LoopInput(y, x, g);
    });
}

void DQComb::ProcessAdd(const DQSignal& in, DQSignal& out, float gain) noexcept
{
    RunBlock<true>(in, [&out, gain](uint32_t i, float y, float x, double, double g) noexcept {
        out[i] = out[i] + y * gain;
        return LoopInput(y, x, g);
    });
}

void DQComb::ProcessFixedDelay(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<false>(in, [&out](uint32_t i, float y, float x, double, double g) noexcept {
        out[i] = y;
        return LoopInput(y, x, g);
    });
}
