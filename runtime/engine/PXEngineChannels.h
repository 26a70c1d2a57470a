#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class KWWaveStream;

// Where the engine's eight input channels (SoundIn, AuxIn1..7) and eight output channels
// (SoundOut, AuxOut1..7) sit in the wave stream's slots, as the engine's Start packs them: used
// channels with a device on the slot of that device, each on the device's next stereo pair;
// output channels that feed one device pair adjacent in the mix order, so that they are summed
// once; device pairs nobody feeds kept silent.
//
// Threads: Build on the UI thread with the stream closed; the rest on the output thread while the
// stream is open (the tables do not change then).
class PXEngineChannels {
public:
    static constexpr int kChannels = 8;

    // Packs the used channels (bit c of `usedInputs` / `usedOutputs`) onto slots by their devices
    // (`inDevices` / `outDevices`: valid list index per channel, 0 = none) and sets the stream's
    // slot devices, channel counts and masks. Whether an output slot is in use.
    bool Build(KWWaveStream& stream, const std::array<int, kChannels>& inDevices,
               const std::array<int, kChannels>& outDevices, uint8_t usedInputs, uint8_t usedOutputs);
    // The channels in use when Build last ran, bit c for channel c.
    uint8_t UsedInputs() const noexcept { return usedInputs; }
    uint8_t UsedOutputs() const noexcept { return usedOutputs; }

    // ---- inputs
    // Block `block` of the device input of channel c (its slot's interleaved frames), null when the
    // channel has no slot or the slot no buffer.
    const int16_t* InputBlock(int c, int16_t* const* inputs, int block) const noexcept;
    int InputPairOffset(int c) const noexcept { return input.pairOffset[c]; }
    // Interleaved channels of channel c's slot.
    int InputSlotChannels(int c) const noexcept { return input.channels[input.slot[c]]; }

    // ---- outputs, walked in the mix order
    int MixedChannel(int position) const noexcept { return mixOrder[position]; }
    bool HasOutputSlot(int c) const noexcept { return output.slot[c] >= 0; }
    // Block `block` of channel c's slot buffer, null when the channel has no slot or the slot no buffer.
    int16_t* OutputBlock(int c, int16_t* const* outputs, int block) const noexcept;
    int OutputPairOffset(int c) const noexcept { return output.pairOffset[c]; }
    int OutputSlotChannels(int c) const noexcept { return output.channels[output.slot[c]]; }
    // Channels per output slot (the stream's buffers hold frames x this).
    const std::array<int, kChannels>& OutputChannelsPerSlot() const noexcept { return output.channels; }
    // The first mix position after `position` whose channel feeds another device pair.
    int GroupEnd(int position) const noexcept;

    // Silence where no block was computed: the frames from `processed` on in every open output
    // buffer, and every frame of the device pairs no channel feeds.
    void SilenceUnfed(int16_t* const* outputs, int frames, int processed) const noexcept;

private:
    struct Packing {
        std::array<int, kChannels> slot{};        // per channel, -1 = none
        std::array<int, kChannels> pairOffset{};  // per channel: first device channel of its pair
        std::array<int, kChannels> channels{};    // per slot: device channels it is opened with
    };
    struct SilentPair {
        int slot;
        int pairOffset;
    };

    static size_t BlockOffset(int block, int slotChannels) noexcept;

    Packing input, output;
    std::array<int, kChannels> mixOrder{};  // output channels, those sharing a pair adjacent
    std::array<SilentPair, kChannels> silentPairs{};
    int silentPairCount = 0;
    uint8_t usedInputs = 0, usedOutputs = 0;  // bit c: channel c was used at the last Build
};
