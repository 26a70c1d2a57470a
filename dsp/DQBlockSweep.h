#pragma once

#include <cstdint>

#include "DQFunctionTable.h"
#include "DQOscillator.h"

// The slow sine sweep of the modulation effects: a 1024-point table of 0.5 sin + 0.5 read by an
// oscillator that is ticked once per block, so the sweep value (0 .. 1) is constant over a block.
// It starts at 0.5, the middle of the swept range, and rises first.
class DQBlockSweep {
public:
    static constexpr uint32_t kTableSize = 1024;

    DQBlockSweep();

    // Audio thread. The sweep frequency in Hz: kTableSize x hz x DQBlockSize / DQSampleRate table
    // points per block; the phase carries on. A value that is not a number stops the sweep.
    void SetRate(double hz) noexcept;
    // Audio thread. The phase back at the start: the next Tick gives 0.5, rising. The rate stays.
    void Reset() noexcept { oscillator.phase = 0.0; }
    // Audio thread, once per block: the value at the current phase, then the phase advances.
    float Tick() noexcept { return oscillator.Tick(); }

    const DQFunctionTable& Table() const noexcept { return table; }

private:
    DQFunctionTable table{kTableSize};  // 0.5 sin(2 pi i / 1024) + 0.5, guard point = point 0
    DQOscillator oscillator;            // phase in table points, advanced once per block
};
