#pragma once

#include <cstdint>
#include <functional>

#include "KWAudioDevice.h"

// The built-in "Null Audio" devices keep time with the audio clock (KWAudioClock): an output
// buffer is done when its last frame would have finished playing, an input buffer when its last
// frame would have been recorded. Output is discarded and input is silence, unless a test installs
// the hooks below. The hooks are process-wide and are called on the devices' threads.
//
// Tests may take the clock over (UseManualClock) and play the devices by hand with Advance, so that
// whatever runs on them (the wave stream, the engine) runs the same on every machine, however busy.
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
    // While not 0, null output devices hold this many frames of their own ahead of what sounds,
    // as a card's driver does: a buffer is handed back as soon as it fits in that ring, before it
    // sounds (and the monitor gets it then). A device started with an empty ring takes that much
    // at once.
    static void SetOutputRing(uint32_t frames);
    // Every hook back to its default (the clock stays as it is).
    static void ResetHooks();

    // Takes the audio clock over (true) or gives it back to the system clock (false). Tests.
    static void UseManualClock(bool manual) noexcept;
    // Moves the manual clock on by the time of `frames` frames (a buffer of `frames` frames takes
    // exactly this long) and returns once every null device has finished, and handed back to its
    // owner, every buffer that ended by then. False when the devices did not get there within ten
    // seconds. Any thread but the devices' own.
    static bool Advance(uint32_t frames);
    // The same by a time in nanoseconds.
    static bool AdvanceTime(int64_t nanoseconds);

    static KWAudioDeviceInfo Info();
    static std::unique_ptr<KWAudioDevice> Open(KWAudioDirection direction, int channels,
                                               KWAudioDevice::DoneCallback callback, void* context);
};
