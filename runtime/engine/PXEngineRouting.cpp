/*
 * PXRouteChannels works in two passes. The first gives every channel with a device a pair offset,
 * whether the channel is used or not. The second assigns slots to the used channels alone.
 * PXOutputMixOrder and PXSilentPairs only read the resulting routing.
 */
#include "PXEngineRouting.h"

#include <algorithm>

PXChannelRouting PXRouteChannels(const std::array<int, 8>& device, const std::array<bool, 8>& used,
                                 const std::function<int(int device)>& deviceChannels)
{
    PXChannelRouting r;
    // Pair offsets: every channel with a device, used or not, takes the device's next pair.
    std::array<int, 8> running{};
    for (int c = 0; c < 8; ++c) {
        r.pairOffset[c] = 0;
        if (device[c] == 0) continue;
        int first = -1;
        for (int e = 0; e < c; ++e)
            if (device[e] == device[c]) {
                first = e;
                break;
            }
        if (first < 0) {
            running[c] = 0;
            r.pairOffset[c] = 0;
        } else {
            // Later channels on the same device advance by one pair and wrap at the even channel
            // count. On a 4-channel device named by channels 0, 2 and 5, the offsets are 0, 2 and
            // then 4 % 4 = 0.
            int& offset = running[first];
            offset += 2;
            const int channels = PXEvenChannelCount(deviceChannels(device[c]));
            r.pairOffset[c] = offset % channels;
        }
    }
    // Slots, in the order in which devices are first met among used channels.
    int slots = 0;
    for (int c = 0; c < 8; ++c) {
        r.slot[c] = -1;
        if (!used[c] || device[c] == 0) continue;
        int k = 0;
        while (k < slots && r.slotDevice[k] != device[c]) ++k;
        if (k == slots) {
            r.slotDevice[k] = device[c];
            r.slotChannels[k] = 0;
            ++slots;
        }
        r.slot[c] = k;
        // A slot's width is its highest used pair offset plus 2, and unused channels never widen
        // it. With only a channel at offset 2 used, the device opens with 4 channels and pair 0 is
        // left unfed.
        r.slotChannels[k] = std::max(r.slotChannels[k], r.pairOffset[c] + 2);
        r.mask |= 1u << k;
    }
    return r;
}

std::array<int, 8> PXOutputMixOrder(const PXChannelRouting& r)
{
    std::array<int, 8> order{};
    std::array<bool, 8> placed{};
    // Channels without a slot fill the order from the back, so the lowest-numbered of them ends up
    // last.
    int back = 7;
    for (int c = 0; c < 8; ++c)
        if (r.slot[c] < 0) {
            order[back--] = c;
            placed[c] = true;
        }
    int front = 0;
    // Each pass starts with the lowest unplaced channel and appends every later channel that has
    // the same slot and pair offset.
    for (;;) {
        int first = -1;
        for (int c = 0; c < 8; ++c)
            if (!placed[c]) {
                first = c;
                break;
            }
        if (first < 0) break;
        order[front++] = first;
        placed[first] = true;
        int last = first;
        for (int c = 0; c < 8; ++c) {
            if (placed[c] || r.slot[c] != r.slot[last] || r.pairOffset[c] != r.pairOffset[last]) continue;
            order[front++] = c;
            placed[c] = true;
            last = c;
        }
    }
    return order;
}

std::vector<PXSilentPair> PXSilentPairs(const PXChannelRouting& r)
{
    std::vector<PXSilentPair> pairs;
    for (int k = 0; k < 8; ++k) {
        // A slot of width 2 has only pair 0, and the used channel that created the slot feeds it.
        if (!(r.mask & (1u << k)) || r.slotChannels[k] <= 2) continue;
        for (int offset = 0; offset < r.slotChannels[k]; offset += 2) {
            bool fed = false;
            for (int c = 0; c < 8; ++c)
                if (r.slot[c] == k && r.pairOffset[c] == offset) fed = true;
            if (!fed) pairs.push_back({k, offset});
        }
    }
    return pairs;
}
