#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "MeterSnapshot.h"
#include "PXSeqlock.h"

class PXDocument;

// The engine's sixteen decaying peak meters and the ring of time-stamped snapshots through which
// the main window's 50 ms timer sees them: the audio thread updates the meters once per block and
// writes a snapshot every eighth block; the timer shows the newest snapshot whose block has
// started to sound.
//
// The ring is handed over without a lock, so that a window that is slow to paint never holds up a
// block: each entry is a seqlock (PXSeqlock) carrying the snapshot's number, and the audio thread
// raises the count of snapshots written once an entry is complete. The reader keeps its own copy
// of the snapshot it shows and walks on through the entries written since; an entry rewritten
// while it was read (a reader that fell a whole ring behind) makes it skip ahead to entries the
// writer is not near.
//
// Threads: Reset with the stream closed (UI thread); the meter and snapshot writers on the audio
// thread; Newest on one reader thread (the UI thread), which takes no lock the audio thread takes.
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
    // The same with the clock state given: running flag, position (ticks) and tempo.
    void SnapshotBlock(bool clockRunning, double position, double tempo, double blockTime, bool chasing) noexcept;

    // The newest snapshot whose time is not after `now` (KWMilliseconds); the one shown before
    // while none newer is due. Never waits for the audio thread.
    MeterSnapshot Newest(uint32_t now) noexcept;

private:
    using Pair = MeterSnapshot::Pair;
    struct Entry {
        uint64_t number = 0;  // snapshots written since Reset, this one included
        MeterSnapshot snapshot;
    };

    // Audio thread while running.
    std::array<Pair, kChannels> inputMeters{};
    std::array<Pair, kChannels> outputMeters{};
    int snapshotCountdown = 0;  // blocks until the next snapshot
    uint64_t writeNumber = 0;   // snapshots written since Reset

    // Shared: snapshot n lives in ring[n % kRingSize]; `written` is raised (release) after it.
    std::array<PXSeqlock<Entry>, kRingSize> ring{};
    std::atomic<uint64_t> written{0};

    // Reader.
    MeterSnapshot shown{};     // the snapshot shown (Reset's clock state before the first one)
    uint64_t shownNumber = 0;  // its number, 0 for Reset's
};
