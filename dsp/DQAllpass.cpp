#include "DQAllpass.h"

namespace {

// Output and loop input of one sample, both from the float-rounded y and g.
struct AllpassSample {
    float out;
    float loop;
};

AllpassSample Tick(float y, float x, double g) noexcept
{
    const float gf = static_cast<float>(g);
    return {(1.0f - gf * gf) * y - x, gf * y + x};
}

}  // namespace

void DQAllpass::Process(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<true>(in, [&out](uint32_t i, float y, float x, double g) noexcept {
        const AllpassSample s = Tick(y, x, g);
        out[i] = s.out;
        return s.loop;
    });
}

void DQAllpass::ProcessAdd(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<true>(in, [&out](uint32_t i, float y, float x, double g) noexcept {
        const AllpassSample s = Tick(y, x, g);
        out[i] = out[i] + s.out;
        return s.loop;
    });
}

void DQAllpass::ProcessFixedDelay(const DQSignal& in, DQSignal& out) noexcept
{
    RunBlock<false>(in, [&out](uint32_t i, float y, float x, double g) noexcept {
        const AllpassSample s = Tick(y, x, g);
        out[i] = s.out;
        return s.loop;
    });
}
