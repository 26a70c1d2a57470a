#include "PXInvert.h"

void PXInvert::Process() noexcept
{
    // The product with -1 is the negation, in the signal library's vectorised loop.
    OutletBuffer(0).SetScalarTimesSignal(-1.0f, InletSignal(0));
}
