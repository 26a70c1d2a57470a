/*
 * Read loads the stored values into the references this object holds: device indices per channel,
 * the stream's buffer counts, sizes and overdrive, the MIDI device indices and the sync offset.
 * Read repairs or ignores values that are out of range. Write stores the current values back
 * without checking them. The sync offset goes out as the raw bytes of a double, the same form Read
 * accepts.
 */
#include "PXEngineSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "KWMidiIn.h"
#include "KWWaveStream.h"
#include "Registry.h"

namespace {

constexpr const char* kWaveStreamKey = "WaveStream";
constexpr const char* kMidiKey = "MidiAndSync";

// A missing value keeps the current count, 3 stays 3, and 1 or 9 become 4.
int BufferCountOrDefault(std::optional<int32_t> stored, int current)
{
    if (!stored) return current;
    return *stored >= 2 && *stored <= 8 ? *stored : PXEngineSettings::kDefaultBufferCount;
}

// An output buffer of whole blocks, no more than the sync period table covers.
int OutputBufferBytes(int bytes)
{
    // The clamp comes before rounding down to whole kilobytes, so 5000 becomes 4096 and the
    // maximum, a multiple of 1024, stays as it is.
    bytes = std::clamp(bytes, PXEngineSettings::kMinOutputBufferBytes, PXEngineSettings::kMaxOutputBufferBytes);
    return bytes / 1024 * 1024;
}

}  // namespace

void PXEngineSettings::Read()
{
    if (auto key = RegistryKey::Open(kWaveStreamKey, false)) {
        // The list lengths come from the stream's device lists at the time Read runs.
        const int inputs = static_cast<int>(stream.GetInputDeviceNames().size());
        const int outputs = static_cast<int>(stream.GetOutputDeviceNames().size());
        // A value that is missing keeps the default; one outside the list (negative included)
        // means no device.
        auto device = [&](const std::string& name, int listLength, int& field) {
            // With a list of 3 devices, a stored 5 or -1 becomes 0.
            if (auto v = key->ReadInteger(name)) field = *v >= 0 && *v < listLength ? *v : 0;
        };
        for (int c = 0; c < kChannels; ++c) {
            device("InDevice" + std::to_string(c), inputs, inDevice[c]);
            device("OutDevice" + std::to_string(c), outputs, outDevice[c]);
        }
        const int inCount = BufferCountOrDefault(key->ReadInteger("InputBufferCount"), stream.GetInputBufferCount());
        const int inSize = key->ReadInteger("InputBufferSize").value_or(stream.GetInputBufferSize());
        // The input size is only capped at MaxBufferSize; it gets no lower bound and no rounding
        // to whole blocks.
        stream.SetInputBuffers(inCount, std::min(inSize, KWWaveStream::MaxBufferSize));
        const int outCount = BufferCountOrDefault(key->ReadInteger("OutputBufferCount"), stream.GetOutputBufferCount());
        const int outSize = key->ReadInteger("OutputBufferSize").value_or(stream.GetOutputBufferSize());
        stream.SetOutputBuffers(outCount, OutputBufferBytes(outSize));
        if (auto v = key->ReadInteger("Overdrive")) stream.SetOverdrive(*v != 0);
    }
    // This runs even when the key is missing, and keeps the current input buffer count.
    if (stream.GetOutputBufferSize() > stream.GetInputBufferSize())
        stream.SetInputBuffers(stream.GetInputBufferCount(), stream.GetOutputBufferSize());

    if (auto key = RegistryKey::Open(kMidiKey, false)) {
        const int length = static_cast<int>(controllers.DeviceNames().size());
        auto midiDevice = [&](const char* name, KWMidiIn& in) {
            // A negative value becomes -1 and one at or past the list length is ignored; the
            // controllers list length also bounds the sync device.
            if (auto v = key->ReadInteger(name))
                if (*v < length) in.SetDeviceIndex(*v < 0 ? -1 : *v);
        };
        midiDevice("ControllersDevice", controllers);
        midiDevice("SyncInDevice", sync);
        // The value counts only if it is exactly sizeof(double) bytes; memcpy copies it without
        // assuming any alignment.
        if (auto bytes = key->ReadBinary("SyncOffset"); bytes && bytes->size() == sizeof(double)) {
            double offset;
            std::memcpy(&offset, bytes->data(), sizeof offset);
            if (std::isfinite(offset)) syncOffset.store(offset);
        }
    }
}

void PXEngineSettings::Write() const
{
    if (auto key = RegistryKey::Open(kWaveStreamKey, true)) {
        for (int c = 0; c < kChannels; ++c) {
            key->WriteInteger("InDevice" + std::to_string(c), inDevice[c]);
            key->WriteInteger("OutDevice" + std::to_string(c), outDevice[c]);
        }
        key->WriteInteger("InputBufferSize", stream.GetInputBufferSize());
        key->WriteInteger("InputBufferCount", stream.GetInputBufferCount());
        key->WriteInteger("OutputBufferSize", stream.GetOutputBufferSize());
        key->WriteInteger("OutputBufferCount", stream.GetOutputBufferCount());
        key->WriteInteger("Overdrive", stream.GetOverdrive() ? 1 : 0);
    }
    if (auto key = RegistryKey::Open(kMidiKey, true)) {
        key->WriteInteger("ControllersDevice", controllers.DeviceIndex());
        key->WriteInteger("SyncInDevice", sync.DeviceIndex());
        const double offset = syncOffset.load();
        key->WriteBinary("SyncOffset", &offset, sizeof offset);
    }
}
