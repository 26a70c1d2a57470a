#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "KWMidiIn.h"

class KWWaveStream;

// The engine's two MIDI inputs: one for controllers, routed to the MIDI control server while
// open, and one for MIDI clock. The two may name the same device; the controllers object then
// serves both, so that the device is opened once.
//
// Threads: everything but SyncSource belongs to the user-interface thread, which changes the
// routing and resets the server's queue under the wave stream's lock (the audio thread dispatches
// that queue under it). SyncSource is read by the audio thread.
class PXEngineMidiInputs {
public:
    explicit PXEngineMidiInputs(KWWaveStream& stream) noexcept : stream(stream) {}
    PXEngineMidiInputs(const PXEngineMidiInputs&) = delete;
    PXEngineMidiInputs& operator=(const PXEngineMidiInputs&) = delete;
    // Unroutes the controllers (under the stream lock) and closes both inputs.
    ~PXEngineMidiInputs();

    bool CanEnableControllers() const noexcept;
    bool IsControllersOpen() const noexcept { return controllersOpen.load(); }
    void OpenControllers();
    void CloseControllers();
    bool CanChaseSync() const noexcept;
    bool IsSyncOpen() const noexcept { return syncOpen.load(); }
    void OpenSync();
    void CloseSync();
    // The settings dialog's choice (-1 = none); reopens what was open.
    void SetDevices(int controllersDevice, int syncDevice);

    KWMidiIn& Controllers() noexcept { return controllersIn; }
    const KWMidiIn& Controllers() const noexcept { return controllersIn; }
    KWMidiIn& Sync() noexcept { return syncIn; }
    const KWMidiIn& Sync() const noexcept { return syncIn; }

    // The object the open sync input listens through; null while the sync input is closed. Audio thread.
    KWMidiIn* SyncSource() const noexcept { return syncOpen.load() ? syncSource.load() : nullptr; }

private:
    // The object that serves the sync device: the controllers object when both name one device.
    KWMidiIn& SyncObject() noexcept;

    KWWaveStream& stream;                        // its lock guards the routing and the server's queue
    KWMidiIn controllersIn;                      // MIDI controllers; serves sync too on the same device
    KWMidiIn syncIn;                             // MIDI clock
    std::atomic<bool> controllersOpen{false};   // the controllers input is open and routed
    std::atomic<bool> syncOpen{false};          // the sync input is open
    std::atomic<KWMidiIn*> syncSource{nullptr};  // the object the sync input listens through
};
