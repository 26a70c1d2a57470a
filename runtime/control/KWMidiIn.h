#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KWMidiInput.h"

// One MIDI input device: lists the devices when made, opens and closes the chosen one, hands
// channel messages to a closure and follows MIDI clock (start, continue, stop, song position and
// timing clock) with the last clock position, the millisecond time at which it occurred and a
// tempo estimated from the clock intervals.
//
// Threads: open, close and the device index belong to the owner (the user-interface thread); the
// device notices arrive on the device's thread; GetClockState is read by the audio thread without
// a lock.
class KWMidiIn : private KWMidiInputHandler {
public:
    using ChannelMessageClosure = std::function<void(uint8_t status, uint8_t data1, uint8_t data2)>;

    static constexpr double DefaultTempo = 120.0;  // beats per minute, for intervals not yet measured
    static constexpr int IntervalCount = 48;

    KWMidiIn();
    KWMidiIn(const KWMidiIn&) = delete;
    KWMidiIn& operator=(const KWMidiIn&) = delete;
    ~KWMidiIn();

    const std::vector<std::string>& DeviceNames() const noexcept { return deviceNames; }
    // The device to open, -1 for none; 0 after construction, -1 when there is no MIDI input.
    int DeviceIndex() const noexcept { return deviceIndex; }
    void SetDeviceIndex(int index) noexcept { deviceIndex = index; }

    // Opens the device; nothing when open or when the index names no device. Device failures are
    // not reported (the input then simply stays silent). UI thread.
    bool Open();
    // When it returns, the device's thread is no longer inside this object. UI thread.
    void Close();
    void Toggle();
    bool IsOpen() const noexcept { return open.load(); }
    bool IsRunning() const noexcept { return open.load() && running.load(); }

    // While the clock runs: the tempo (beats per minute), the position (MIDI clocks, 24 per
    // quarter note) and the time of that clock (KWMilliseconds); false otherwise, with the outputs
    // untouched. Audio thread.
    bool GetClockState(double& tempo, int32_t& position, uint32_t& time) const noexcept;

    // Receives every channel message, on the device's thread. When the setter returns, a call to
    // the previous closure is no longer running. Any thread.
    void SetOnChannelMessage(ChannelMessageClosure closure);

    // The millisecond time at which the open device reported that it opened.
    uint32_t GetOpenTime() const noexcept { return openTime.load(); }

private:
    struct ClockRecord {
        std::atomic<int32_t> position{-1};  // MIDI clocks
        std::atomic<uint32_t> time{0};      // KWMilliseconds
        std::atomic<double> tempo{DefaultTempo};
    };
    struct ClockValues {
        int32_t position;
        uint32_t time;
        double tempo;
    };

    void MidiInputOpened() noexcept override;
    void MidiInputData(uint32_t message, uint32_t stamp) noexcept override;

    ClockValues Published() const noexcept;
    void Publish(const ClockValues& values) noexcept;
    void TimingClock(uint32_t stamp) noexcept;

    std::atomic<bool> open{false};
    std::vector<KWMidiInputDeviceInfo> devices;
    std::vector<std::string> deviceNames;
    int deviceIndex = 0;
    std::unique_ptr<KWMidiInputPort> port;
    std::atomic<uint32_t> openTime{0};
    // Clock follower; written on the device's thread only.
    std::array<uint32_t, IntervalCount> intervals{};  // ms between successive clocks, a ring
    int intervalIndex = 0;
    uint32_t lastClockStamp = 0;
    int clockCount = 0;  // clocks since the last start, continue or stop
    std::atomic<bool> running{false};
    // The clock state: two records, the callback writes the one not published, then switches.
    // Readers check the publication count around their copy, so they never take a record that was
    // rewritten while they read it.
    std::array<ClockRecord, 2> records;
    std::atomic<uint32_t> published{0};
    std::atomic<uint32_t> publications{0};
    std::mutex closureMutex;  // held while the closure is called or replaced
    ChannelMessageClosure onChannelMessage;
};
