/*
 * Scales a pan position to a table index and reads the law, clamped at both ends.
 */
#include "PXPanLookup.h"

#include "DQOpt.h"

float PXPanLookup::operator()(double p) const noexcept
{
    // With 1024 points, p = 0.5 gives position 512.
    const double position = (p - low) / step;
    const float* points = table->Points();
    if (position < 0.0) return points[0];
    if (position >= table->Size()) return points[table->Size()];
    return _DQInterpLookup(points, static_cast<float>(position));
}
