#pragma once

#include <array>
#include <atomic>

#include "PXSyncChase.h"

class KWMidiIn;
class KWWaveStream;

// The engine's settings in the keys "WaveStream" (device per channel, buffer sizes and counts,
// "Overdrive") and "MidiAndSync" (controllers and sync devices, sync offset): read into the wave
// stream, the device tables and the MIDI inputs when the engine is created, written back from
// them when it is destroyed. UI thread.
class PXEngineSettings {
public:
    static constexpr int kChannels = 8;
    // Buffer sizes from the settings store are kept within what the engine processes: whole
    // blocks, at most as many as the sync period table holds.
    static constexpr int kMinOutputBufferBytes = 1024;
    static constexpr int kMaxOutputBufferBytes = PXSyncChase::kMaxBlocks * 1024;
    static constexpr int kDefaultBufferBytes = 16384;
    static constexpr int kDefaultBufferCount = 4;

    PXEngineSettings(KWWaveStream& stream, std::array<int, kChannels>& inDevice, std::array<int, kChannels>& outDevice,
                     KWMidiIn& controllers, KWMidiIn& sync, std::atomic<double>& syncOffset) noexcept
        : stream(stream), inDevice(inDevice), outDevice(outDevice), controllers(controllers), sync(sync),
          syncOffset(syncOffset)
    {
    }

    // A missing key or value keeps what is set; a device index outside its list means no device
    // (audio) or is ignored (MIDI); buffer counts outside 2..8 become 4; the input buffer is
    // raised to the output buffer's size; a sync offset that is not a finite number is ignored.
    void Read();
    // Creates the keys when missing.
    void Write() const;

private:
    KWWaveStream& stream;
    std::array<int, kChannels>& inDevice;   // device list index per input channel, 0 = none
    std::array<int, kChannels>& outDevice;  // per output channel
    KWMidiIn& controllers;
    KWMidiIn& sync;
    std::atomic<double>& syncOffset;        // ms
};
