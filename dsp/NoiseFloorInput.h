#pragma once

#include "DQBlockHelpers.h"
#include "NoiseGenerator.h"

// The input stage of most effects: the anti-denormal noise floor (a NoiseGenerator made with
// NoiseGenerator::NoiseFloor) added to the input before the delay lines and filters. The dry signal
// an effect mixes back is the clean input. In both routines `in` may be `out`.

// Audio thread. out[i] = in[i] + noise.
inline void AddNoiseFloor(NoiseGenerator& noise, const DQSignal& in, DQSignal& out) noexcept
{
    noise.AddTo(out.Copy(in));
}

// Audio thread. out[i] = DC-blocked (noise + gain x in[i]); the blocker keeps its state finite.
inline void AddNoiseFloorAndBlockDC(NoiseGenerator& noise, DCBlocker& blocker, const DQSignal& in, DQSignal& out,
                                    float gain = 1.0f) noexcept
{
    // The states in registers for the loop: stores to `out` could otherwise alias them.
    NoiseGenerator n = noise;
    DCBlocker b = blocker;
    for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = b.Tick(n.Next() + gain * in[i]);
    noise = n;
    blocker = b;
    blocker.KeepFinite();
}
