/*
 * Rotates local copies of the point once per sample, taking the new y before x is overwritten,
 * then stores the point back and renormalises it once per block.
 */
#include "PhasorOscillator.h"

void PhasorOscillator::Process(DQSignal& out) noexcept
{
    const float s = sinW, c = cosW;
    float px = x, py = y;
    float* o = out.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) {
        const float t = s * px + c * py;
        px = c * px - s * py;
        py = t;
        o[i] = t;
    }
    x = px;
    y = py;
    Renormalise();
}
