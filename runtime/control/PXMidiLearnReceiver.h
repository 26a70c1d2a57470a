#pragma once

#include <cstdint>
#include <functional>

#include "PXMidiControlServer.h"

// What a window that learns a MIDI source owns: the server passes it the key of the next accepted
// message once (PXMidiControlServer::SetQuickMapWindow), on the MIDI input thread.
//
// `onLearnt` must only hand the key over to the owner's thread (the window posts itself an event);
// it runs with the server's learn lock held. The destructor disarms the learn under that lock, so
// once it returns nothing calls `onLearnt` again: a window that holds its receiver as a member can
// be destroyed at any time without a key reaching a dead object.
class PXMidiLearnReceiver {
public:
    using Handler = std::function<void(uint32_t key)>;

    explicit PXMidiLearnReceiver(Handler onLearnt, PXMidiControlServer& server = TheMidiControlServer);
    PXMidiLearnReceiver(const PXMidiLearnReceiver&) = delete;
    PXMidiLearnReceiver& operator=(const PXMidiLearnReceiver&) = delete;
    ~PXMidiLearnReceiver();

    // UI thread: arm and disarm the server's learn for this receiver.
    void Arm();
    void Disarm();

    // MIDI input thread, learn lock held.
    void Learnt(uint32_t key) const { onLearnt(key); }

private:
    Handler onLearnt;
    PXMidiControlServer& server;
};
