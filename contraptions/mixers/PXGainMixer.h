#pragma once

#include <span>

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXMixerProperties.h"

// What the mono and the stereo mixers share: a master gain and one gain per channel (per input
// pair), each channel reaching gain x master through its own ramp over one block. The sized
// classes below own the per-channel arrays; this part reaches them through spans.
class PXGainMixer : public DQSignalProcessor {
public:
    // Channels of a mono mixer, input pairs of a stereo mixer. Any thread.
    int ChannelCount() const noexcept { return static_cast<int>(gains.size()); }
    DQDoubleProperty& ChannelGain(int k) noexcept { return gains[static_cast<size_t>(k)]; }

    // Under the graph lock, any thread: as made, every ramp
    // without a value, so that the next block takes every channel's gain at once.
    void Reset() noexcept override;

    DQDoubleProperty MasterGain{0.0};  // linear 0..1

protected:
    PXGainMixer(int inletCount, int outletCount, std::span<DQDoubleProperty> gains, std::span<DQVInterp> ramps);

    // The change intake at the top of a block: every channel whose gain or the master changed,
    // connected or not, gets gain x master as its ramp's target. Audio thread.
    void TakeChanges() noexcept;
    DQVInterp& Ramp(int k) noexcept { return ramps[static_cast<size_t>(k)]; }

    // "MasterGain", then "Gain_0", "Gain_1" ... in channel order. UI thread.
    DQPropertyTable* BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info);

private:
    std::span<DQDoubleProperty> gains;  // the sized class's channel gains, linear 0..1
    std::span<DQVInterp> ramps;         // one per channel, applying gain x master
};

// A mixer of `Family` (PXMonoMixer or PXStereoMixer) with N channels: the per-channel members and
// the property table of one contraption type.
template <class Family, int N>
class PXSizedMixer final : public Family {
public:
    PXSizedMixer() : Family(N, Gain, ramps) {}

    // UI thread.
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return this->BindTable(table, info);
    }

    DQDoubleProperty Gain[N];  // per channel (per pair), linear 0..1

private:
    DQStaticPropertyTable table;
    DQVInterp ramps[N];  // gain x master, never set at first
};
