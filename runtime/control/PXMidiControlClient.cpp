/*
 * Keeps each client's server registration in step with its stored binding: SetBinding unregisters
 * the old key, stores the three fields and registers a new key only when IsRoutable accepts them,
 * and the destructor removes the last registration.
 */
#include "PXMidiControlClient.h"

#include <mutex>

PXMidiControlClient::PXMidiControlClient(PXMidiControlServer& server) noexcept : server(server) {}

PXMidiControlClient::~PXMidiControlClient()
{
    if (registeredKey >= 0) server.Unregister(this, registeredKey);
}

void PXMidiControlClient::GetBinding(uint8_t& status, uint32_t& channel, uint32_t& number) const noexcept
{
    status = this->status;
    channel = this->channel;
    number = this->number;
}

bool PXMidiControlClient::IsRoutable(uint8_t status, uint32_t channel, uint32_t number) noexcept
{
    switch (status) {
    case PXMidiStatusControl7:
    case PXMidiStatusControl14:
    case PXMidiStatusProgram:
    case PXMidiStatusPressure:
    case PXMidiStatusPitchBend:
        return channel <= 15 && number <= 127;
    default:
        return false;
    }
}

void PXMidiControlClient::SetBinding(uint8_t status, uint32_t channel, uint32_t number)
{
    // One hold of the lock covers both the unregister and the register, so a Dispatch, which
    // delivers under the same lock, never finds the client between keys. The nested locking inside
    // Register and Unregister is allowed because the lock is recursive.
    std::lock_guard guard(server);
    if (registeredKey >= 0) {
        server.Unregister(this, registeredKey);
        registeredKey = -1;
    }
    this->status = status;
    this->channel = channel;
    this->number = number;
    if (IsRoutable(status, channel, number)) {
        registeredKey = static_cast<int32_t>(PXMidiKey(status, channel, number));
        server.Register(this, registeredKey);
    }
}
