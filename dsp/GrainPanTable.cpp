/*
 * Builds the pan table once, on the first Instance call. Lookup maps x onto a point index (x = 0.5
 * gives 512) and interpolates there, and Gains reads two mirrored positions.
 */
#include "GrainPanTable.h"

#include "DQOpt.h"

GrainPanTable::GrainPanTable() : table(kSize) { table.FillPanCurve(); }

const GrainPanTable& GrainPanTable::Instance()
{
    static const GrainPanTable instance;
    return instance;
}

float GrainPanTable::Lookup(double x) const noexcept
{
    const double i = (x - low) / step;
    if (!(i >= 0.0)) return table[0];
    if (i >= kSize) return table[kSize];
    return _DQInterpLookup(table.Points(), static_cast<float>(i));
}

void GrainPanTable::Gains(double p, float& left, float& right) const noexcept
{
    if (p > 0.99) p = 0.99;
    if (!(p >= 0.01)) p = 0.01;
    left = Lookup(p);
    right = Lookup(1.0 - p);
}
