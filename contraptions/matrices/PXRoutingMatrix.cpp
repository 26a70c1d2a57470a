#include "PXRoutingMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DQPropertyUnits.h"

namespace {

constexpr double Pi = 3.1415926;          // the digits the fade curve is defined with
constexpr double RisenLevel = 0.9999999;  // a rising level above this is 1
constexpr double FallenLevel = 1e-7;      // a falling level below this is 0
// Below two samples the one-pole's corner lies above half the sample rate, where its formula
// folds back toward a standstill: such fade times switch at once.
constexpr double ShortestFade = 2.0;  // samples

// A route whose level is still moving, during the block.
struct MovingRoute {
    double level;  // 0..1
    double rise;   // the curve's rising term while the gate is on, 0 while it is off
    float* out;    // its output's block
    size_t route;  // where its level is kept
};

// One block of the moving routes of one input, side by side (their curves are independent):
// one step of each curve before every sample. A falling level (rise 0) steps as a x level and
// never exceeds a < 0.9999999; a rising one never falls below its rising term (at least 1.4e-6
// at the longest fade time): so each level meets only the bound it glides toward.
template <bool Add>
void MoveRoutes(MovingRoute* routes, int count, double a, const DQSignal& in) noexcept
{
    for (uint32_t n = 0; n < DQBlockSize; ++n)
        for (int k = 0; k < count; ++k) {
            MovingRoute& r = routes[k];
            double l = a * r.level + r.rise;
            if (l > RisenLevel)
                l = 1.0;
            else if (l < FallenLevel)
                l = 0.0;
            r.level = l;
            if constexpr (Add)
                r.out[n] = static_cast<float>(r.out[n] + in[n] * l);
            else
                r.out[n] = static_cast<float>(in[n] * l);
        }
}

}  // namespace

PXRoutingMatrix::PXRoutingMatrix(int size_, std::span<DQBoolProperty> gates_, std::span<double> levels_)
    : DQSignalProcessor(nullptr, size_, size_), size(size_), gates(gates_), levels(levels_)
{
}

DQPropertyTable* PXRoutingMatrix::BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info)
{
    return table.Bind(info, [&](DQStaticPropertyTable::ClassInfo& c) {
        c.AddProperty(table, FadeTime, "FadeTime", &DQTimeMillisecondsUnitsInstance, 0.0, MaxFadeTime, true);
        char name[32];
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                std::snprintf(name, sizeof name, "Gate%d_%d", i + 1, j + 1);
                c.AddProperty(table, Gate(i, j), name, &DQAbstractUnitsInstance, 0.0, 1.0, true);
            }
    });
}

void PXRoutingMatrix::TakeFadeTime() noexcept
{
    if (!FadeTime.TakeChanged()) return;
    // Not a number switches at once, like every fade too short to glide; an infinite one is the
    // longest.
    const double ms = FadeTime.Get();
    const double t = 0.001 * (std::isnan(ms) ? 0.0 : std::clamp(ms, 0.0, MaxFadeTime));  // seconds
    if (t * DQSampleRate < ShortestFade) {
        a = 0.0;
        b = 1.0;
        return;
    }
    const double c = 2.0 - std::cos(2.0 * Pi / (t * DQSampleRate));
    a = c - std::sqrt(c * c - 1.0);
    b = 1.0 - a;
}

void PXRoutingMatrix::Reset() noexcept { levelsAtGates = true; }

void PXRoutingMatrix::Process() noexcept
{
    TakeFadeTime();
    if (levelsAtGates) {
        for (size_t route = 0; route < levels.size(); ++route) levels[route] = gates[route].Get() ? 1.0 : 0.0;
        levelsAtGates = false;
    }
    // Input by input: each output still sums its inputs in input order (input 0 writes, the
    // others add), and the moving routes of one input run side by side. Every route moves,
    // connected or not: an unconnected inlet supplies the silent block.
    MovingRoute moving[MaxSize];
    for (int i = 0; i < size; ++i) {
        const DQSignal& in = InletSignal(i);
        const bool add = i > 0;
        int count = 0;
        for (int j = 0; j < size; ++j) {
            const size_t route = static_cast<size_t>(i * size + j);
            const bool gate = gates[route].Get();
            DQSignal& out = OutletBuffer(j);
            if (gate && levels[route] == 1.0) {
                if (add)
                    out.Add(in);
                else
                    out.Copy(in);
            } else if (!gate && levels[route] == 0.0) {
                if (!add) out.Fill(0.0f);
            } else {
                moving[count++] = {levels[route], gate ? b : 0.0, out.Samples(), route};
            }
        }
        if (count == 0) continue;
        if (add)
            MoveRoutes<true>(moving, count, a, in);
        else
            MoveRoutes<false>(moving, count, a, in);
        for (int k = 0; k < count; ++k) levels[moving[k].route] = moving[k].level;
    }
}
