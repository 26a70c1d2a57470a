#pragma once

#include "DQBlockHelpers.h"
#include "NoiseGenerator.h"

// The input stage of most effects: the anti-denormal noise floor (a NoiseGenerator made with
// NoiseGenerator::NoiseFloor) added to the input before the delay lines and filters. The dry signal
// an effect mixes back is the clean input. In both routines `in` may be `out`.

// Audio thread. out[i] = noise + in[i].
inline void AddNoiseFloor(NoiseGenerator& noise, const DQSignal& in, DQSignal& out) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = noise.Next() + in[i];
}

// Audio thread. out[i] = DC-blocked (noise + gain x in[i]); the blocker keeps its state finite.
inline void AddNoiseFloorAndBlockDC(NoiseGenerator& noise, DCBlocker& blocker, const DQSignal& in, DQSignal& out,
                                    float gain = 1.0f) noexcept
{
    for (uint32_t i = 0; i < DQBlockSize; ++i) out[i] = blocker.Tick(noise.Next() + gain * in[i]);
    blocker.KeepFinite();
}
