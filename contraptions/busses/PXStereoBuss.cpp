/*
 * Sums connected inlet pairs into the left and right outlets each block, copying the first pair
 * found and adding the rest, with silence when none is connected.
 */
#include "PXStereoBuss.h"

#include "PXInputPair.h"

PXStereoBuss::PXStereoBuss(int32_t inletCount) : DQSignalProcessor(nullptr, inletCount, 2), inlets(inletCount)
{
    // Every block writes both outlets whole (silence when nothing is connected).
    SetOutletsRewrittenEveryBlock();
}

void PXStereoBuss::Process() noexcept
{
    DQSignal& left = OutletBuffer(0);
    DQSignal& right = OutletBuffer(1);
    bool written = false;
    // The test 2k + 1 < inlets keeps both inlets of a pair in range: with 4 inlets, k runs 0 and
    // 1, and an odd last inlet is never read.
    for (int32_t k = 0; 2 * k + 1 < inlets; ++k) {
        const PXInputPair pair(InletSignal(2 * k), InletSignal(2 * k + 1));
        if (!pair.connected) continue;
        if (written) {
            left.Add(*pair.left);
            right.Add(*pair.right);
        } else {
            left.Copy(*pair.left);
            right.Copy(*pair.right);
        }
        written = true;
    }
    if (!written) {
        left.Fill(0.0f);
        right.Fill(0.0f);
    }
}
