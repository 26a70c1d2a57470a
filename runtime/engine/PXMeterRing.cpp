/*
 * Keeps the engine's peak meters and publishes them to the UI through a lock-free ring. The audio
 * thread folds each block's peaks into per-channel meters. Every kSnapshotInterval blocks it
 * copies those meters and the clock state into a numbered ring entry, then publishes that number
 * through `written`. Newest, on the reader, walks the entries in number order from the one it
 * shows and stops at the first whose time has not come. Reset zeroes both sides and must run while
 * neither thread uses the ring.
 */
#include "PXMeterRing.h"

#include <algorithm>
#include <cmath>

#include "PXDocument.h"
#include "PXEngineSignals.h"

void PXMeterRing::Reset(const PXDocument* doc) noexcept
{
    snapshotCountdown = 0;
    writeNumber = 0;
    written.store(0, std::memory_order_relaxed);
    inputMeters.fill({});
    outputMeters.fill({});
    shown = MeterSnapshot{};
    // A null document leaves the clock stopped and the tempo at 100.
    shown.clockRunning = doc && doc->IsClockRunning();
    shown.tempo = doc ? doc->GetTempo() : 100.0;
    shownNumber = 0;
}

void PXMeterRing::UpdateInput(int channel, float leftPeak, float rightPeak) noexcept
{
    PXUpdateMeter(inputMeters[channel].left, leftPeak);
    PXUpdateMeter(inputMeters[channel].right, rightPeak);
}

void PXMeterRing::DecayInput(int channel) noexcept
{
    inputMeters[channel].left *= kPXMeterDecay;
    inputMeters[channel].right *= kPXMeterDecay;
}

void PXMeterRing::UpdateOutput(int channel, float leftPeak, float rightPeak) noexcept
{
    PXUpdateMeter(outputMeters[channel].left, leftPeak);
    PXUpdateMeter(outputMeters[channel].right, rightPeak);
}

void PXMeterRing::SnapshotBlock(const PXDocument& doc, double blockTime, bool chasing) noexcept
{
    // The document is read only when a snapshot is due.
    if (snapshotCountdown != 0) {
        --snapshotCountdown;
        return;
    }
    SnapshotBlock(doc.IsClockRunning(), doc.GetClockPosition(), doc.GetTempo(), blockTime, chasing);
}

void PXMeterRing::SnapshotBlock(bool clockRunning, double position, double tempo, double blockTime,
                                bool chasing) noexcept
{
    if (snapshotCountdown == 0) {
        Entry entry;
        entry.number = ++writeNumber;
        MeterSnapshot& s = entry.snapshot;
        s.inputMeters = inputMeters;
        s.outputMeters = outputMeters;
        s.clockRunning = clockRunning;
        // Out-of-range or NaN positions give 0 instead of an undefined cast; e.g. 3e9 gives 0 and
        // -12.7 gives -12.
        s.position = std::fabs(position) < 2147483647.0 ? static_cast<int32_t>(position) : 0;
        s.tempo = tempo;
        s.chasing = chasing;
        // The wrapping millisecond stamp of the block's play time.
        s.time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(blockTime))));
        // The entry is stored before `written` is raised, so a reader that sees n finds entry n
        // complete unless the writer has since come round again.
        ring[writeNumber % kRingSize].Store(entry);
        written.store(writeNumber, std::memory_order_release);
        // Set to 8 and then decremented to 7: the next seven calls only count down and the eighth
        // writes, giving one snapshot per eight blocks.
        snapshotCountdown = kSnapshotInterval;
    }
    --snapshotCountdown;
}

MeterSnapshot PXMeterRing::Newest(uint32_t now) noexcept
{
    uint64_t newest = written.load(std::memory_order_acquire);
    bool skipped = false;
    while (shownNumber < newest) {
        const uint64_t next = shownNumber + 1;
        Entry entry;
        // A different number means the slot now holds a later snapshot (next plus a multiple of
        // kRingSize).
        if (!ring[next % kRingSize].TryLoad(entry) || entry.number != next) {
            // The writer came round the ring to this entry: go on from half a ring behind it (once
            // a call, so that a reader kept off the processor still returns).
            if (skipped) break;
            skipped = true;
            newest = written.load(std::memory_order_acquire);
            constexpr uint64_t kHalfRing = kRingSize / 2;
            // E.g. with newest 130 and a half ring of 30, shownNumber becomes 100 and reading goes
            // on at 101; `shown` keeps the older snapshot until then.
            shownNumber = std::max(next, newest > kHalfRing ? newest - kHalfRing : 0);
            continue;
        }
        // Wrapping compare: an entry stamped after `now` is not yet audible. E.g. time 5 and now
        // 4294967295 differ by +6, so the entry waits.
        if (static_cast<int32_t>(static_cast<uint32_t>(entry.snapshot.time) - now) > 0) break;
        shown = entry.snapshot;
        shownNumber = next;
    }
    return shown;
}
