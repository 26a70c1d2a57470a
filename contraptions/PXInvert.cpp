/*
 * Writes each sample of the one inlet, negated, to the one outlet.
 */
#include "PXInvert.h"

void PXInvert::Process() noexcept
{
    const DQSignal& in = InletSignal(0);
    DQSignal& out = OutletBuffer(0);
    for (uint32_t n = 0; n < DQBlockSize; ++n) out[n] = -in[n];
}
