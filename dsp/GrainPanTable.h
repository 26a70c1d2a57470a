#pragma once

#include "DQFunctionTable.h"

// The equal-power pan curve of the grains: 1024 points over [0, 1] plus the guard point, 1.0 at
// 0 and 0.5, about 1.207 at 0.25, 0 at 1. One table serves every granular processor; it is
// built and filled on the first call of Instance (when the first grain is constructed, on the
// user-interface thread), never on the audio thread.
class GrainPanTable {
public:
    static constexpr uint32_t kSize = 1024;

    static const GrainPanTable& Instance();

    // Gain at x in [0, 1]: positions below the table give the first point, positions at or past
    // its end the guard point; NaN gives the first point.
    float Lookup(double x) const noexcept;

    // The pan gains of one grain from its Panning draw p, clamped into [0.01, 0.99] (NaN counts
    // as 0.01): left = Lookup(p), right = Lookup(1 - p).
    void Gains(double p, float& left, float& right) const noexcept;

    const DQFunctionTable& Table() const noexcept { return table; }

private:
    GrainPanTable();

    DQFunctionTable table;     // kSize points and the guard point
    double low = 0.0;          // x of point 0
    double high = 1.0;         // x of the guard point
    double step = 1.0 / kSize; // x per point
};
