#pragma once

#include "DQFunctionTable.h"

// Reads the pan law T(p) from a pan table (see DQFunctionTable::FillPanCurve): p from 0 (full
// left) to 1 (full right) spans the table's points, interpolated linearly. The left side of a
// channel at p is sent at T(p), the right side at T(1 - p): 1 and 0 at the ends, 1 on both sides
// in the centre.
struct PXPanLookup {
    double low;                   // pan position of the first point
    double high;                  // pan position of the guard point
    double step;                  // pan distance between two points: 1 / points
    const DQFunctionTable* table; // not owned

    explicit PXPanLookup(const DQFunctionTable& panTable) noexcept
        : low(0.0), high(1.0), step(1.0 / panTable.Size()), table(&panTable)
    {
    }

    // Below the first point its value, at or past the last point the guard point. Any thread.
    float operator()(double p) const noexcept;
};
