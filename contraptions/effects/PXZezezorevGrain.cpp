#include "PXZezezorevGrain.h"

#include "DQWorkingValue.h"

void PXZezezorevGrain::TuneFilter(double frequency, double q) noexcept
{
    section.SetBandPass(WorkingValue(frequency, kLowestFrequency, kHighestFrequency, kLowestFrequency),
                        WorkingValue(q, kLowestQ, kHighestQ, kLowestQ));
    section.Reset();
}
