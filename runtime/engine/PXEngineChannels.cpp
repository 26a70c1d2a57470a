/*
 * Build turns the per-channel device choices into the slot tables, and the audio-side methods then
 * read those tables. Build runs PXRouteChannels once for the inputs and once for the outputs,
 * keeps the slot, pair offset and slot width of each, and derives the output mix order and the
 * unfed pairs. It also writes the slot devices, channel counts and masks into the stream. Every
 * accessor afterwards reads only these tables, so Build must run before the stream opens; until
 * then every slot is 0 and no slot is marked as having no device.
 */
#include "PXEngineChannels.h"

#include <cstring>

#include "DQSignal.h"
#include "KWWaveStream.h"
#include "PXEngineRouting.h"

bool PXEngineChannels::Build(KWWaveStream& stream, const std::array<int, kChannels>& inDevices,
                             const std::array<int, kChannels>& outDevices, uint8_t usedIn, uint8_t usedOut)
{
    usedInputs = usedIn;
    usedOutputs = usedOut;
    // Only the slot, pair offset and slot width tables are kept; slotDevice and mask are used
    // within Build alone.
    auto pack = [](const PXChannelRouting& r, Packing& p) {
        p.slot = r.slot;
        p.pairOffset = r.pairOffset;
        p.channels = r.slotChannels;
    };
    // Bit c of the mask becomes used[c]; mask 0x05 marks channels 0 and 2.
    auto usedFlags = [](uint8_t mask) {
        std::array<bool, kChannels> used{};
        for (int c = 0; c < kChannels; ++c) used[c] = (mask >> c) & 1u;
        return used;
    };

    const PXChannelRouting in = PXRouteChannels(inDevices, usedFlags(usedIn),
                                                [&stream](int d) { return stream.GetInputDeviceChannelCount(d); });
    pack(in, input);
    const PXChannelRouting out = PXRouteChannels(outDevices, usedFlags(usedOut),
                                                 [&stream](int d) { return stream.GetOutputDeviceChannelCount(d); });
    pack(out, output);
    mixOrder = PXOutputMixOrder(out);
    silentPairCount = 0;
    // The array has room for kChannels entries, so any unfed pairs past that count are dropped.
    for (const PXSilentPair& s : PXSilentPairs(out))
        if (silentPairCount < kChannels) silentPairs[silentPairCount++] = {s.slot, s.pairOffset};

    // Only slots set in a mask get a device and channel count here; the stream keeps whatever it
    // held for the other slots.
    for (int k = 0; k < kChannels; ++k) {
        if (in.mask & (1u << k)) {
            stream.SetInputDevices(k, in.slotDevice[k]);
            stream.SetInputDeviceChannels(k, in.slotChannels[k]);
        }
        if (out.mask & (1u << k)) {
            stream.SetOutputDevices(k, out.slotDevice[k]);
            stream.SetOutputDeviceChannels(k, out.slotChannels[k]);
        }
    }
    stream.SetInputDeviceMask(static_cast<int>(in.mask));
    stream.SetOutputDeviceMask(static_cast<int>(out.mask));
    // False when no used output channel has a device, since then no output slot was assigned.
    return out.mask != 0;
}

size_t PXEngineChannels::BlockOffset(int block, int slotChannels) noexcept
{
    // The offset counts int16 samples, not frames: block 2 of a 4-channel slot starts 2 x 256 x 4
    // = 2048 samples in.
    return static_cast<size_t>(block) * DQBlockSize * static_cast<size_t>(slotChannels);
}

const int16_t* PXEngineChannels::InputBlock(int c, int16_t* const* inputs, int block) const noexcept
{
    const int slot = input.slot[c];
    // A slot of -1 must be caught before input.channels is indexed with it.
    if (slot < 0 || !inputs[slot]) return nullptr;
    return inputs[slot] + BlockOffset(block, input.channels[slot]);
}

int16_t* PXEngineChannels::OutputBlock(int c, int16_t* const* outputs, int block) const noexcept
{
    const int slot = output.slot[c];
    if (slot < 0 || !outputs[slot]) return nullptr;
    return outputs[slot] + BlockOffset(block, output.channels[slot]);
}

int PXEngineChannels::GroupEnd(int position) const noexcept
{
    // The walk relies on mixOrder placing the channels of one slot and pair next to each other; it
    // stops at the first channel whose slot or pair differs.
    const int c = mixOrder[position];
    int q = position + 1;
    while (q < kChannels && output.slot[mixOrder[q]] == output.slot[c] &&
           output.pairOffset[mixOrder[q]] == output.pairOffset[c])
        ++q;
    return q;
}

void PXEngineChannels::SilenceUnfed(int16_t* const* outputs, int frames, int processed) const noexcept
{
    for (int slot = 0; slot < kChannels; ++slot) {
        // Buffers that are not open are skipped, and nothing is zeroed once every frame has been
        // processed; the tail starts processed x count samples in.
        if (!outputs[slot] || frames <= processed) continue;
        const size_t count = static_cast<size_t>(output.channels[slot]);
        std::memset(outputs[slot] + static_cast<size_t>(processed) * count, 0,
                    static_cast<size_t>(frames - processed) * count * sizeof(int16_t));
    }
    // Unfed pairs are zeroed over every frame, processed ones included, because no mixed channel
    // ever writes them.
    for (int i = 0; i < silentPairCount; ++i) {
        const SilentPair& s = silentPairs[i];
        int16_t* out = outputs[s.slot];
        if (!out) continue;
        const int count = output.channels[s.slot];
        for (int f = 0; f < frames; ++f) {
            out[f * count + s.pairOffset] = 0;
            out[f * count + s.pairOffset + 1] = 0;
        }
    }
}
