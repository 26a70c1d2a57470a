#include "PXMeterRing.h"

#include <cmath>

#include "PXDocument.h"
#include "PXEngineSignals.h"

void PXMeterRing::Reset(const PXDocument* doc) noexcept
{
    ringRead = ringWrite = 0;
    snapshotCountdown = 0;
    inputMeters.fill({});
    outputMeters.fill({});
    MeterSnapshot& first = ring[0];
    first.inputMeters.fill({});
    first.outputMeters.fill({});
    first.clockRunning = doc && doc->IsClockRunning();
    first.position = 0;
    first.tempo = doc ? doc->GetTempo() : 100.0;
    first.chasing = false;
    first.time = 0;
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
    if (snapshotCountdown == 0) {
        ringWrite = (ringWrite + 1) % kRingSize;
        MeterSnapshot& s = ring[ringWrite];
        s.inputMeters = inputMeters;
        s.outputMeters = outputMeters;
        s.clockRunning = doc.IsClockRunning();
        const double position = doc.GetClockPosition();
        s.position = std::fabs(position) < 2147483647.0 ? static_cast<int32_t>(position) : 0;
        s.tempo = doc.GetTempo();
        s.chasing = chasing;
        // The wrapping millisecond stamp of the block's play time.
        s.time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(blockTime))));
        snapshotCountdown = kSnapshotInterval;
    }
    --snapshotCountdown;
}

MeterSnapshot PXMeterRing::Newest(uint32_t now) noexcept
{
    while (ringRead != ringWrite) {
        const int next = (ringRead + 1) % kRingSize;
        if (static_cast<int32_t>(static_cast<uint32_t>(ring[next].time) - now) > 0) break;
        ringRead = next;
    }
    return ring[ringRead];
}
