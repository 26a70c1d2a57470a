#pragma once

#include "PXDLGrain.h"
#include "PXRissetFilter.h"

// A delay-line grain that passes its source through a band-pass section of its own before the
// envelope: the voice of the Zezezorev.
class PXZezezorevGrain : public PXDLGrain {
public:
    BandPassBiquad section;  // this grain's filter

    PXZezezorevGrain() { PXRissetFilter::Reset(section); }

    // Tunes the section to a centre `frequency` (Hz) and quality `q` and clears it, so that the
    // grain starts from silence. The frequency is taken into [kLowestFrequency, kHighestFrequency]
    // and the quality into [kLowestQ, kHighestQ] (NaN gives the lower end), which keeps the
    // section stable whatever the draws. Audio thread.
    void TuneFilter(double frequency, double q) noexcept;

    static constexpr double kLowestFrequency = 20.0, kHighestFrequency = 18000.0;  // Hz
    static constexpr double kLowestQ = 1.0, kHighestQ = 50.0;

    // Audio thread; as PXDLGrain::Process, with the source filtered (the whole block, in place).
    bool Process(DQSignal& source, DQSignal& left, DQSignal& right, bool held) noexcept
    {
        return Run(source, left, right, held, [this](DQSignal& s) noexcept { Filter(s); });
    }

private:
    // The block through the section, in place; a state a non-finite sample spoilt starts over.
    void Filter(DQSignal& signal) noexcept;
};
