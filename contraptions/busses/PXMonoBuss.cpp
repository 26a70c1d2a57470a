/*
 * Sums the connected inlets into the single outlet, block by block.
 */
#include "PXMonoBuss.h"

#include "PXInputPair.h"

PXMonoBuss::PXMonoBuss(int32_t inletCount) : DQSignalProcessor(nullptr, inletCount, 1), inlets(inletCount)
{
    // Every block writes the outlet whole (silence when nothing is connected).
    SetOutletsRewrittenEveryBlock();
}

void PXMonoBuss::Process() noexcept
{
    DQSignal& out = OutletBuffer(0);
    bool written = false;
    for (int32_t i = 0; i < inlets; ++i) {
        const DQSignal& in = InletSignal(i);
        if (!PXIsConnected(in)) continue;
        // The first connected inlet is copied so the outlet's previous contents are replaced; each
        // later one adds to it.
        if (written)
            out.Add(in);
        else
            out.Copy(in);
        written = true;
    }
    if (!written) out.Fill(0.0f);
}
