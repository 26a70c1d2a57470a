#pragma once

#include "DQOscillator.h"

// The wavetable oscillator for frequency modulation: the same fields and lookup, but a modulated
// increment may be negative, so the phase wraps both ways and stays in [0, size].
class DQFMOscillator : public DQOscillator {
public:
    using DQOscillator::DQOscillator;

    // Audio thread. The value at the current phase, then the phase advances by the increment:
    // the size is subtracted while it is less than the phase, then added while the phase is below 0.
    float Tick() noexcept
    {
        const float value = Lookup();
        const double size = table->Size();
        phase += increment;
        if (!(phase <= size)) WrapDown(size);  // also catches NaN
        else if (phase < 0.0) WrapUp(size);
        return value;
    }

    // Audio thread. Tick without the read: the float position Tick would read at (the phase first
    // brought into the table as Tick brings it), then the same advance and wrap. Reading the
    // table there with _DQInterpLookup gives Tick's value.
    [[gnu::always_inline]] float Advance() noexcept
    {
        const uint32_t points = table->Size();
        if (!(phase >= 0.0 && phase <= points)) phase = Reduce(phase, points);
        const float position = static_cast<float>(phase);
        const double size = points;
        phase += increment;
        if (!(phase <= size)) WrapDown(size);  // also catches NaN
        else if (phase < 0.0) WrapUp(size);
        return position;
    }
};
