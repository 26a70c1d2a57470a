/*
 * Tracks the numbers in use in a 1024-bit map and hands out the lowest free one; Reserve and
 * Release ignore numbers outside 1..1024, and IsFree reports them as not free.
 */
#include "PXInstanceNumberer.h"

int PXInstanceNumberer::Allocate() noexcept
{
    for (int w = 0; w < 32; ++w) {
        if (words[w] == 0xFFFFFFFFu) continue;
        for (int k = 0; k < 32; ++k) {
            const uint32_t bit = 1u << k;
            if (!(words[w] & bit)) {
                words[w] |= bit;
                // Word 1, bit 3 gives 32 + 3 + 1 = 36.
                return 32 * w + k + 1;
            }
        }
    }
    return 0;
}

bool PXInstanceNumberer::IsFree(int n) const noexcept
{
    return InRange(n) && !(words[(n - 1) / 32] & (1u << ((n - 1) % 32)));
}

void PXInstanceNumberer::Reserve(int n) noexcept
{
    if (InRange(n)) words[(n - 1) / 32] |= 1u << ((n - 1) % 32);
}

void PXInstanceNumberer::Release(int n) noexcept
{
    if (InRange(n)) words[(n - 1) / 32] &= ~(1u << ((n - 1) % 32));
}
