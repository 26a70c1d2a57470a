#pragma once

#include "PXMonoParametric.h"

// The SParaEQ contraption's processor: the mono equaliser with a second channel (inlet 1 to
// outlet 1) whose sections always carry the first channel's coefficients. The second channel takes
// the noise generator's next block after the first channel's; an unconnected second inlet gives
// the noise floor on the second outlet.
class PXStereoParametric : public PXMonoParametric {
public:
    PXStereoParametric();

    // Under the graph lock, any thread. The mono equaliser's reset, for both channels.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;

private:
    Channel secondChannel;  // sections and DC blocker of channel 2
};
