#pragma once

#include <cmath>
#include <cstdint>

#include "DQFunctionTable.h"
#include "DQOpt.h"
#include "DQSignal.h"

// Wavetable oscillator: reads a function table cyclically with linear interpolation, one value
// per Tick. Embedded by value in its owner, which owns the table, may point the oscillator at
// another table of the same size at any time (the phase, counted in points, carries over), and
// sets the frequency by writing `increment`.
//
// Invariant kept by Tick for a non-negative increment: 0 <= phase <= table size. A phase equal to
// the size is deliberately not wrapped; the next Tick then reads the guard point (point 0 of a
// periodic table) and wraps. Whatever the owner writes into the fields (a negative, huge,
// infinite or NaN phase or increment), Tick reads inside the table and never loops for long; a
// negative increment, which belongs to DQFMOscillator, is wrapped only at the next lookup.
class DQOscillator {
public:
    double phase = 0.0;                      // read position, table points
    double increment = 0.0;                  // points advanced per Tick
    const DQFunctionTable* table = nullptr;  // the wavetable; not owned, must be set before Tick

    DQOscillator() = default;
    DQOscillator(const DQFunctionTable* table_, double phase_, double increment_) noexcept
        : phase(phase_), increment(increment_), table(table_)
    {
    }

    // Audio thread. The value at the current phase, then the phase advances by the increment.
    float Tick() noexcept
    {
        const float value = Lookup();
        const double size = table->Size();
        phase += increment;
        if (!(phase <= size)) WrapDown(size);  // also catches NaN
        return value;
    }

    // The phase as a fraction of one cycle: fractions above 1 are reduced by whole cycles (1.0
    // itself stays 1.0, the end of the table); a negative fraction counts back from the end.
    void SetPhase(double fraction) noexcept
    {
        if (!std::isfinite(fraction)) {
            fraction = 0.0;
        } else if (fraction > 1.0) {
            fraction = std::fmod(fraction, 1.0);  // exact, as repeated subtraction of 1.0 would be
            if (fraction == 0.0) fraction = 1.0;
        } else if (fraction < 0.0) {
            fraction -= std::floor(fraction);
        }
        phase = table->Size() * fraction;
    }

    // Increment for an oscillator ticked once per sample: size / (sample rate / frequency).
    void SetFrequency(double hz) noexcept { increment = table->Size() / (DQSampleRate / hz); }

protected:
    // Wraps by repeated subtraction for at most this many cycles per Tick; a larger jump
    // (an absurd frequency) is reduced in one step so that Tick never loops for long.
    static constexpr double kMaxWrapCycles = 16.0;

    // The interpolated value at the current phase. A phase outside [0, size] (set by the owner,
    // or left NaN by a NaN increment) is first brought back into the table.
    float Lookup() noexcept
    {
        const uint32_t size = table->Size();
        if (!(phase >= 0.0 && phase <= size)) phase = Reduce(phase, size);
        return _DQInterpLookup(table->Points(), static_cast<float>(phase));
    }

    // phase > size or NaN: subtract the size while it is less than the phase.
    void WrapDown(double size) noexcept
    {
        if (phase <= kMaxWrapCycles * size) {
            do phase -= size;
            while (size < phase);
        } else {
            phase = Reduce(phase, static_cast<uint32_t>(size));
        }
    }

    // phase < 0: add the size while the phase is below 0.
    void WrapUp(double size) noexcept
    {
        if (phase >= -kMaxWrapCycles * size) {
            do phase += size;
            while (phase < 0.0);
        } else {
            phase = Reduce(phase, static_cast<uint32_t>(size));
        }
    }

    // Any phase into [0, size]: a positive phase lands in (0, size] as repeated subtraction
    // would leave it, a negative one in [0, size]; a NaN or infinite phase restarts at 0.
    static double Reduce(double p, uint32_t size) noexcept
    {
        if (size == 0 || !std::isfinite(p)) return 0.0;
        const double s = size;
        double r = std::fmod(p, s);  // exact, in (-s, s)
        if (r < 0.0) r += s;
        else if (r == 0.0 && p > 0.0) r = s;
        return r;
    }
};
