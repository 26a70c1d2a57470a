#include "PXInvert.h"

#include "DQBlockLoop.h"

void PXInvert::Process() noexcept
{
    DQForEachSample(InletSignal(0), OutletBuffer(0), [](float x, float) { return -x; });
}
