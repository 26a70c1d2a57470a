#pragma once

#include <span>

#include "DQBlockHelpers.h"
#include "DQDoubleProperty.h"
#include "DQFunctionTable.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXMixerProperties.h"
#include "PXPanLookup.h"

// A pan-pot mixer: N mono inlets, each placed between the left and the right outlet by its pan
// position through the pan law, scaled by its gain x the master. Each side of each channel has
// its own ramp over one block. The sized classes below own the per-channel arrays.
class PXPanPotMixer : public DQSignalProcessor {
public:
    static constexpr uint32_t PanPoints = 1024;  // points of the pan table

    // Under the graph lock, any thread: as made, every ramp
    // without a value, so that the next block takes every channel's gains at once.
    void Reset() noexcept override;
    // Audio thread, under the graph lock.
    void Process() noexcept override;

    // Any thread.
    int ChannelCount() const noexcept { return static_cast<int>(gains.size()); }
    DQDoubleProperty& ChannelGain(int k) noexcept { return gains[static_cast<size_t>(k)]; }
    DQDoubleProperty& ChannelPan(int k) noexcept { return pans[static_cast<size_t>(k)]; }
    // The pan law the channels are placed by.
    const PXPanLookup& PanLaw() const noexcept { return panLookup; }

    DQDoubleProperty MasterGain{0.0};  // linear 0..1

protected:
    PXPanPotMixer(std::span<DQDoubleProperty> gains, std::span<DQDoubleProperty> pans,
                  std::span<DQVInterp> leftRamps, std::span<DQVInterp> rightRamps);

    // "MasterGain", then "Gain_k" and "Pan_k" channel by channel. UI thread.
    DQPropertyTable* BindTable(DQStaticPropertyTable& table, DQStaticPropertyTable::ClassInfo& info);

private:
    void TakeChanges() noexcept;

    DQFunctionTable panTable{PanPoints};  // the pan law, filled once
    PXPanLookup panLookup{panTable};
    std::span<DQDoubleProperty> gains;  // linear 0..1
    std::span<DQDoubleProperty> pans;   // 0 full left, 0.5 centre, 1 full right
    std::span<DQVInterp> leftRamps;     // T(p) x gain x master
    std::span<DQVInterp> rightRamps;    // T(1 - p) x gain x master
};

// A pan-pot mixer with N channels: the per-channel members and the property table of one
// contraption type.
template <int N>
class PXPanPotMixerOf final : public PXPanPotMixer {
public:
    PXPanPotMixerOf() : PXPanPotMixer(Gain, Pan, leftRamps, rightRamps)
    {
        // Through the setter, so that the first block takes the centre like every other value.
        for (DQDoubleProperty& p : Pan) p.Set(0.5);
    }

    // UI thread.
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return BindTable(table, info);
    }

    DQDoubleProperty Gain[N];  // per channel, linear 0..1
    DQDoubleProperty Pan[N];   // per channel, 0 left .. 1 right

private:
    DQStaticPropertyTable table;
    DQVInterp leftRamps[N];   // never set at first
    DQVInterp rightRamps[N];
};

// The processors of "P2Mixer" ... "P12Mixer".
using PXP2Mixer = PXPanPotMixerOf<2>;
using PXP3Mixer = PXPanPotMixerOf<3>;
using PXP4Mixer = PXPanPotMixerOf<4>;
using PXP6Mixer = PXPanPotMixerOf<6>;
using PXP8Mixer = PXPanPotMixerOf<8>;
using PXP12Mixer = PXPanPotMixerOf<12>;
