#pragma once

#include <array>
#include <cstdint>

#include "MeterSnapshot.h"

class PXDocument;

// The engine's sixteen decaying peak meters and the ring of time-stamped snapshots through which
// the main window's 50 ms timer sees them: the audio thread updates the meters once per block and
// writes a snapshot every eighth block; the timer shows the newest snapshot whose block has
// started to sound.
//
// Threads: Reset with the stream closed (UI thread); the meter and snapshot writers on the audio
// thread; Newest by the UI thread holding the stream lock.
class PXMeterRing {
public:
    static constexpr int kChannels = 8;
    static constexpr int kRingSize = 60;         // snapshots
    static constexpr int kSnapshotInterval = 8;  // blocks between snapshots

    // Meters 0, indices and countdown 0, entry 0 holding the document's clock state (running flag
    // and tempo; position and time 0). `doc` may be null.
    void Reset(const PXDocument* doc) noexcept;

    // ---- audio thread, once per block and channel
    void UpdateInput(int channel, float leftPeak, float rightPeak) noexcept;
    // An active input channel without a device: its meter only decays.
    void DecayInput(int channel) noexcept;
    void UpdateOutput(int channel, float leftPeak, float rightPeak) noexcept;
    // A channel summed into another's device pair shows that pair's meter.
    void CopyOutput(int from, int to) noexcept { outputMeters[to] = outputMeters[from]; }
    // Every eighth block (the first after Reset included): the meters and the clock state at the
    // block's play time `blockTime` (ms).
    void SnapshotBlock(const PXDocument& doc, double blockTime, bool chasing) noexcept;

    // The newest snapshot whose time is not after `now` (KWMilliseconds). Caller holds the stream lock.
    MeterSnapshot Newest(uint32_t now) noexcept;

private:
    using Pair = MeterSnapshot::Pair;

    std::array<Pair, kChannels> inputMeters{};   // audio thread while running
    std::array<Pair, kChannels> outputMeters{};
    std::array<MeterSnapshot, kRingSize> ring{};  // under the stream lock
    int ringRead = 0, ringWrite = 0;               // newest entry shown / written
    int snapshotCountdown = 0;                     // blocks until the next snapshot
};
