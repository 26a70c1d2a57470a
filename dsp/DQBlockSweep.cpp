/*
 * Builds the sweep's sine table and turns a rate in Hz into table points per block.
 */
#include "DQBlockSweep.h"

#include <cmath>

#include "DQSignal.h"

DQBlockSweep::DQBlockSweep() : oscillator(&table, 0.0, 1.0)
{
    table.AddSine(1.0f, 0.5f, 0.0f, 0.5f);
}

void DQBlockSweep::SetRate(double hz) noexcept
{
    const double increment = table.Size() / ((DQSampleRate / DQBlockSize) / hz);
    // A NaN rate leaves the sweep standing still.
    oscillator.increment = std::isfinite(increment) ? increment : 0.0;
}
