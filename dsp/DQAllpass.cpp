#include "DQAllpass.h"

namespace {

// Output and loop input of one sample, from the float-rounded y and coefficients: the output
// takes the coefficient before the ramp's step for the sample, the loop the one after it.
struct AllpassSample {
    float out;
    float loop;
};

AllpassSample Tick(float y, float x, double gOut, double gLoop) noexcept
{
    const float go = static_cast<float>(gOut);
    const float gl = static_cast<float>(gLoop);
    return {(1.0f - go * go) * y - x, gl * y + x};
}

}  // namespace

void DQAllpass::Process(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<true>(in, [&out](uint32_t i, float y, float x, double gOut, double gLoop) noexcept {
        const AllpassSample s = Tick(y, x, gOut, gLoop);
        out[i] = s.out;
        return s.loop;
    });
}

void DQAllpass::ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<true>(in, [&out](uint32_t i, float y, float x, double gOut, double gLoop) noexcept {
        const AllpassSample s = Tick(y, x, gOut, gLoop);
        out[i] = out[i] + s.out;
        return s.loop;
    });
}

void DQAllpass::ProcessFixedDelay(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<false>(in, [&out](uint32_t i, float y, float x, double gOut, double gLoop) noexcept {
        const AllpassSample s = Tick(y, x, gOut, gLoop);
        out[i] = s.out;
        return s.loop;
    });
}
