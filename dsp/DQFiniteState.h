#pragma once

#include <cmath>

// The one guard every effect runs at the end of its block over the running state it keeps in its
// own loops (filter memories, feedback samples, DC blockers): a state that a NaN or infinite input
// sample has made non-finite starts over from silence, so one bad sample spoils at most the rest of
// its block, never the effect for ever. A state type takes part through a KeepFinite() member;
// plain float and double states are reset to 0.

inline void KeepFinite(float& state) noexcept
{
    if (!std::isfinite(state)) state = 0.0f;
}

inline void KeepFinite(double& state) noexcept
{
    if (!std::isfinite(state)) state = 0.0;
}

template <class State>
    requires requires(State& s) { s.KeepFinite(); }
void KeepFinite(State& state) noexcept
{
    state.KeepFinite();
}

// Audio thread, after the block: every state given is checked.
template <class... States>
void KeepStatesFinite(States&... states) noexcept
{
    (KeepFinite(states), ...);
}
