#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// How the eight input or eight output channels of the I/O pool map onto wave stream slots:
// channels that name the same device share it, each taking the device's next stereo pair
// (wrapping round when the device has fewer pairs).
struct PXChannelRouting {
    static constexpr int kChannels = 8;

    std::array<int, kChannels> slot{};          // stream slot per channel, -1 = none
    std::array<int, kChannels> pairOffset{};    // first device channel of the channel's pair
    std::array<int, kChannels> slotDevice{};    // device list index per slot
    std::array<int, kChannels> slotChannels{};  // channels the slot's device is opened with
    uint32_t mask = 0;                          // bit k: slot k in use
};

// The channels of a device that hold whole stereo pairs: an odd count loses its last channel, and
// anything below 2 (a mono device, a bad report) counts as one pair, so that every pair offset is
// even and a pair never straddles two others or the end of a frame.
constexpr int PXEvenChannelCount(int reported) noexcept { return reported < 2 ? 2 : reported & ~1; }

// `device[c]`: device list index of channel c (0 = none); `used[c]`: the channel is in use;
// `deviceChannels(d)`: the channel count device d reports (see PXEvenChannelCount).
PXChannelRouting PXRouteChannels(const std::array<int, 8>& device, const std::array<bool, 8>& used,
                                 const std::function<int(int device)>& deviceChannels);

// Output mix order: channels with a slot first, those feeding the same device pair adjacent;
// channels without a slot at the end, the first of them last.
std::array<int, 8> PXOutputMixOrder(const PXChannelRouting& routing);

// Device pairs of the open output slots that no used channel feeds.
struct PXSilentPair {
    int slot;
    int pairOffset;
};
std::vector<PXSilentPair> PXSilentPairs(const PXChannelRouting& routing);
