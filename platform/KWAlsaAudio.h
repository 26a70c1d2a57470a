#pragma once

#include <memory>
#include <vector>

#include "KWAudioDevice.h"

// The ALSA PCM side of the audio devices.
class KWAlsaAudio {
public:
    // The PCMs named by ALSA's device hints that open for `direction` with S16_LE, 44100 Hz and two
    // interleaved channels. Left out: "null" (it keeps no clock) and the converter plug-ins that
    // only wrap another listed device.
    static std::vector<KWAudioDeviceInfo> List(KWAudioDirection direction);

    static int Open(const KWAudioDeviceInfo& info, KWAudioDirection direction, int channels,
                    KWAudioDevice::DoneCallback callback, void* context, std::unique_ptr<KWAudioDevice>& device);

    // Keeps ALSA's library from printing its own diagnostics on standard error; errors are
    // reported through the return codes. Any thread; idempotent.
    static void SilenceLibraryMessages();
};
