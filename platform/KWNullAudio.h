#pragma once

#include <cstdint>
#include <functional>

#include "KWAudioDevice.h"

// The built-in "Null Audio" devices keep time with the system clock: an output buffer is done
// when its last frame would have finished playing, an input buffer when its last frame would have
// been recorded. Output is discarded and input is silence, unless a test installs the hooks
// below. The hooks are process-wide and are called on the devices' threads.
class KWNullAudio {
public:
    static constexpr const char* DeviceName = "Null Audio";

    // Receives every buffer a null output device has "played", in playing order.
    using OutputMonitor = std::function<void(const int16_t* samples, uint32_t frames, int channels)>;
    // Fills every buffer a null input device "records"; silence without it.
    using InputSource = std::function<void(int16_t* samples, uint32_t frames, int channels)>;

    static void SetOutputMonitor(OutputMonitor monitor);
    static void SetInputSource(InputSource source);
    // While set, null output devices stop finishing their buffers, as a stalled driver would.
    static void SetStalled(bool stalled);
    // While not 0, Queue on a null device of that direction fails with this error code.
    static void SetQueueFailure(KWAudioDirection direction, int error);
    // Every hook back to its default.
    static void ResetHooks();

    static KWAudioDeviceInfo Info();
    static std::unique_ptr<KWAudioDevice> Open(KWAudioDirection direction, int channels,
                                               KWAudioDevice::DoneCallback callback, void* context);
};
