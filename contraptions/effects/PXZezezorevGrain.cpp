#include "PXZezezorevGrain.h"

#include "DQWorkingValue.h"

void PXZezezorevGrain::TuneFilter(double frequency, double q) noexcept
{
    PXRissetFilter::SetBandPass(section, WorkingValue(frequency, kLowestFrequency, kHighestFrequency, kLowestFrequency),
                                WorkingValue(q, kLowestQ, kHighestQ, kLowestQ));
    PXRissetFilter::Reset(section);
}

// A recurrence: each output needs the two before it, so the block runs sample by sample, with the
// section in registers (stores to the block could otherwise alias it).
void PXZezezorevGrain::Filter(DQSignal& signal) noexcept
{
    BandPassBiquad s = section;
    float* x = signal.Samples();
    for (uint32_t i = 0; i < DQBlockSize; ++i) x[i] = s.Tick(x[i]);
    section = s;
    section.KeepFinite();
}
