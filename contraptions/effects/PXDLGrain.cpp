#include "PXDLGrain.h"

#include <algorithm>
#include <cmath>

#include "GrainPanTable.h"

PXDLGrain::PXDLGrain() { GrainPanTable::Instance(); }

bool PXDLGrain::ReadSource(DQSignal& source, bool held) noexcept
{
    const double before = delay;
    line->ReadAtRate(source, delay, rate);
    if (!held) return false;
    // Sample i is read at (write point - before x rate of samples) + rate x i and interpolated
    // with the sample after it, which must still lie before the write point.
    const double room = before * DQSampleRate - 1.0;
    const double r = rate;
    if (room >= r * (DQBlockSize - 1)) return false;
    const double first = room < 0.0 ? 0.0 : std::floor(room / r) + 1.0;
    const uint32_t from = first < DQBlockSize ? static_cast<uint32_t>(first) : DQBlockSize;
    std::fill(source.Samples() + from, source.Samples() + DQBlockSize, 0.0f);
    return true;
}
