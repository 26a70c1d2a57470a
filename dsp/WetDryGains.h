#pragma once

#include "DQSignal.h"

// The pair of gains with which an effect blends its processed (wet) signal with its clean
// (dry) input. An owner starts with wet 1, dry 0 and replaces the pair from its "WetDryMix"
// property in the first block, since the property starts changed.
struct WetDryGains {
    float wet = 1.0f;
    float dry = 0.0f;
};

// Audio thread, only in a block in which the mix changed. The equal-power rule:
// a = m * 1.5708 - 0.785398 (m the mix as float), wet = (cos a + sin a) * 0.707,
// dry = (cos a - sin a) * 0.707. A mix that is not a finite float leaves the pair as it was.
void SetWetDryGains(WetDryGains& gains, double mix) noexcept;

// Audio thread. out[i] = out[i] * wet + dry[i] * dry gain; `out` holds the wet signal on entry.
// `dry` may be `out` itself.
void MixWetDryBlock(const WetDryGains& gains, const DQSignal& dry, DQSignal& out) noexcept;
