/*
 * Manages two MIDI input objects, open flags for each role, and the object the sync role listens
 * through. SyncObject picks the controllers object when both device indices are equal. Open and
 * close then check each other's flags, so a shared object is closed only when neither role still
 * uses it. The controller callback is cleared, and the control server's queue reset, while the
 * stream lock is held.
 */
#include "PXEngineMidiInputs.h"

#include "KWWaveStream.h"
#include "PXMidiControlServer.h"
#include "PXStreamLock.h"

PXEngineMidiInputs::~PXEngineMidiInputs()
{
    {
        // The callback is cleared under the lock before Close, so the audio thread is never
        // dispatching through it at that moment.
        PXStreamLock lock(stream);
        controllersIn.SetOnChannelMessage(nullptr);
    }
    controllersIn.Close();
    syncIn.Close();
}

bool PXEngineMidiInputs::CanEnableControllers() const noexcept
{
    return !controllersIn.DeviceNames().empty() && controllersIn.DeviceIndex() != -1;
}

bool PXEngineMidiInputs::CanChaseSync() const noexcept
{
    return !syncIn.DeviceNames().empty() && syncIn.DeviceIndex() != -1;
}

KWMidiIn& PXEngineMidiInputs::SyncObject() noexcept
{
    // The indices are compared as they stand, so two -1 values also select controllersIn.
    return controllersIn.DeviceIndex() == syncIn.DeviceIndex() ? controllersIn : syncIn;
}

void PXEngineMidiInputs::OpenControllers()
{
    if (controllersOpen) return;
    {
        PXStreamLock lock(stream);
        TheMidiControlServer.ResetQueue();
    }
    controllersIn.SetOnChannelMessage(
        [](uint8_t status, uint8_t d1, uint8_t d2) { TheMidiControlServer.OnMidiMessage(status, d1, d2); });
    // The callback is set before Open is called.
    controllersIn.Open();
    controllersOpen = true;
}

void PXEngineMidiInputs::CloseControllers()
{
    if (!controllersOpen) return;
    {
        PXStreamLock lock(stream);
        controllersIn.SetOnChannelMessage(nullptr);
        TheMidiControlServer.ResetQueue();
    }
    // The device stays open when the sync role is listening through this same object.
    if (!(syncOpen && syncSource.load() == &controllersIn)) controllersIn.Close();
    controllersOpen = false;
}

void PXEngineMidiInputs::OpenSync()
{
    if (syncOpen) return;
    KWMidiIn& source = SyncObject();
    source.Open();
    // syncSource is stored before syncOpen is set, so SyncSource never reports open together with
    // an old pointer.
    syncSource = &source;
    syncOpen = true;
}

void PXEngineMidiInputs::CloseSync()
{
    if (!syncOpen) return;
    // The flag is cleared first, so SyncSource returns null before the device is closed.
    syncOpen = false;
    if (syncSource.load() == &controllersIn) {
        // A shared object is closed only when the controllers role is closed too.
        if (!controllersOpen) controllersIn.Close();
    } else {
        syncIn.Close();
    }
}

void PXEngineMidiInputs::SetDevices(int controllersDevice, int syncDevice)
{
    bool reopenControllers = false, reopenSync = false;
    if (controllersDevice != controllersIn.DeviceIndex()) {
        reopenControllers = controllersOpen;
        // Both inputs are closed before the index changes.
        CloseControllers();
        // Sync on the same device listened through the controllers object: move it off first.
        if (syncOpen && syncSource.load() == &controllersIn) {
            reopenSync = true;
            CloseSync();
        }
        controllersIn.SetDeviceIndex(controllersDevice);
    }
    if (syncDevice != syncIn.DeviceIndex()) {
        // If the first branch already moved sync off, syncOpen is false, CloseSync does nothing,
        // and the earlier reopenSync is kept.
        reopenSync = reopenSync || syncOpen;
        CloseSync();
        syncIn.SetDeviceIndex(syncDevice);
    }
    // Reopening waits until both indices are set, so SyncObject compares the new values.
    if (reopenControllers) OpenControllers();
    if (reopenSync) OpenSync();
}
