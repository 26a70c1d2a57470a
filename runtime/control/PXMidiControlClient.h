#pragma once

#include <atomic>
#include <cstdint>

#include "PXMidiControlServer.h"

// The receiving side of a MIDI binding: a status (one of the PXMidiStatus kinds), a channel and a
// controller number, registered with its server under their key while bound.
//
// Bindings change on the user-interface thread (or in a document reader); OnValue runs on the audio
// thread inside the server's Dispatch, with the server's lock held. The destructor unregisters, so
// a client can be deleted at any time; an owner whose OnValue reads its own members should declare
// the client after them, so that it is unregistered before they go.
class PXMidiControlClient {
public:
    explicit PXMidiControlClient(PXMidiControlServer& server = TheMidiControlServer) noexcept;
    PXMidiControlClient(const PXMidiControlClient&) = delete;
    PXMidiControlClient& operator=(const PXMidiControlClient&) = delete;
    virtual ~PXMidiControlClient();

    // Audio thread, server lock held: one 14-bit value (0..16383) under this client's key.
    virtual void OnValue(uint16_t value) noexcept = 0;

    void GetBinding(uint8_t& status, uint32_t& channel, uint32_t& number) const noexcept;
    // Moves the registration to the new key under one hold of the server's lock. Status 0 leaves
    // the client unbound. The three fields are kept as given, but a binding that names no kind,
    // a channel above 15 or a number above 127 (only possible from a damaged document) is not
    // registered, so it can never receive another key's values.
    void SetBinding(uint8_t status, uint32_t channel, uint32_t number);

    uint8_t GetStatus() const noexcept { return status; }
    uint32_t GetChannel() const noexcept { return channel; }
    uint32_t GetNumber() const noexcept { return number; }
    // True while registered with the server.
    bool IsRegistered() const noexcept { return registeredKey >= 0; }

    // A disabled client stays registered but receives nothing. Any thread.
    bool IsEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool on) noexcept { enabled.store(on, std::memory_order_relaxed); }

    // True when the binding can be registered (see SetBinding).
    static bool IsRoutable(uint8_t status, uint32_t channel, uint32_t number) noexcept;

private:
    PXMidiControlServer& server;
    std::atomic<bool> enabled{true};
    uint8_t status = PXMidiStatusNone;
    uint32_t channel = 0;        // 0..15
    uint32_t number = 0;         // controller number, or 0-31 for a 14-bit pair
    int32_t registeredKey = -1;  // key registered with the server, -1 when none
};

// A client that calls a member function of its owner with each value.
template <class T>
class PXMidiControlCallback final : public PXMidiControlClient {
public:
    using Handler = void (T::*)(uint16_t);

    PXMidiControlCallback(T* owner, Handler handler, PXMidiControlServer& server = TheMidiControlServer) noexcept
        : PXMidiControlClient(server), owner(owner), handler(handler)
    {
    }

    void OnValue(uint16_t value) noexcept override { (owner->*handler)(value); }

private:
    T* owner;
    Handler handler;
};
