#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// MIDI input devices on the ALSA sequencer: one device per readable port of another client. An
// open device delivers every short message with its time stamp, in milliseconds since the device
// opened, measured by the sequencer queue (real time). The handler's open notice comes at the
// queue's time 0, so the handler's clock at that notice plus a stamp places a message on its clock.
// Where the system has no sequencer the list is empty and nothing fails.
//
// Tests reach the same path through the test input: once enabled, it is listed last as
// "Test MIDI Input", and Inject hands a message with its stamp to every open test device on the
// caller's thread, as the sequencer's thread would.

struct KWMidiInputDeviceInfo {
    std::string name;  // "client name: port name"
    int client = -1;   // sequencer address
    int port = -1;
    bool isTest = false;
};

// Receives an open device's notices, on the device's thread (or the injecting test's).
class KWMidiInputHandler {
public:
    // The device is open; stamps count from now.
    virtual void MidiInputOpened() noexcept = 0;
    // One message: status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23; `stamp` in
    // milliseconds since the device opened.
    virtual void MidiInputData(uint32_t message, uint32_t stamp) noexcept = 0;

protected:
    ~KWMidiInputHandler() = default;
};

class KWMidiInputPort {
public:
    KWMidiInputPort() = default;
    KWMidiInputPort(const KWMidiInputPort&) = delete;
    KWMidiInputPort& operator=(const KWMidiInputPort&) = delete;
    // Closes the device. When it returns, the handler is not being called and will not be again.
    virtual ~KWMidiInputPort() = default;

    // Opens a listed device; null when it cannot be opened. UI thread.
    static std::unique_ptr<KWMidiInputPort> Open(const KWMidiInputDeviceInfo& device, KWMidiInputHandler& handler);
};

// The MIDI input devices, in sequencer order, then the test input when enabled. UI thread.
std::vector<KWMidiInputDeviceInfo> KWListMidiInputDevices();

class KWMidiTestInput {
public:
    static constexpr const char* DeviceName = "Test MIDI Input";
    // Lists (or stops listing) the test input. Lists made before the change keep their contents.
    static void Enable(bool enabled);
    // Delivers one message (packed as KWMidiInputHandler::MidiInputData) to every open test device;
    // false when none is open. Any thread.
    static bool Inject(uint32_t message, uint32_t stamp);
    static bool Inject(uint8_t status, uint8_t data1, uint8_t data2, uint32_t stamp)
    {
        return Inject(static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 |
                          static_cast<uint32_t>(data2) << 16,
                      stamp);
    }
};
