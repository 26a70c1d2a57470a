#pragma once

#include "DQSignal.h"

// Whether an inlet's signal comes from a connection: an unconnected inlet reads the shared silent
// block, recognised by its identity, never by its content.
inline bool PXIsConnected(const DQSignal& inletSignal) noexcept { return &inletSignal != &DQSilentSignal; }

// The two signals a stereo input pair plays. A pair connected on one side only plays that side on
// both channels; a pair connected on neither side plays silence on both and counts as unconnected.
struct PXInputPair {
    const DQSignal* left;   // inlet signal for the left channel
    const DQSignal* right;  // inlet signal for the right channel
    bool connected;         // at least one side is connected

    PXInputPair(const DQSignal& leftInlet, const DQSignal& rightInlet) noexcept
        : left(PXIsConnected(leftInlet) ? &leftInlet : &rightInlet),
          right(PXIsConnected(rightInlet) ? &rightInlet : &leftInlet),
          connected(PXIsConnected(leftInlet) || PXIsConnected(rightInlet))
    {
    }
};
