#include "DQBlockHelpers.h"

#include <cmath>

SmoothedGain::SmoothedGain(double cornerHz) : sampleRate(static_cast<float>(DQSampleRate))
{
    // Pi is taken as 3.1415926, as the owners write 2 * pi * f.
    const double w = 2.0 * 3.1415926 * cornerHz / sampleRate;
    const double c = 2.0 - std::cos(w);
    b = static_cast<float>(c - std::sqrt(c * c - 1.0));
    a = 1.0f - b;
}
