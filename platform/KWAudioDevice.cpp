/*
 * Lists ALSA's devices with the null device appended last, and opens a device by dispatching on
 * isNull to the null or the ALSA implementation.
 */
#include "KWAudioDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>

#include "KWAlsaAudio.h"
#include "KWNullAudio.h"

std::vector<KWAudioDeviceInfo> KWListAudioDevices(KWAudioDirection direction)
{
    std::vector<KWAudioDeviceInfo> devices = KWAlsaAudio::List(direction);
    devices.push_back(KWNullAudio::Info());
    return devices;
}

int KWOpenAudioDevice(const KWAudioDeviceInfo& info, KWAudioDirection direction, int channels,
                      KWAudioDevice::DoneCallback callback, void* context, std::unique_ptr<KWAudioDevice>& device)
{
    // Cleared first, so `device` is empty after any failure.
    device.reset();
    if (channels < 1) return EINVAL;
    if (info.isNull) {
        device = KWNullAudio::Open(direction, channels, callback, context);
        return 0;
    }
    return KWAlsaAudio::Open(info, direction, channels, callback, context, device);
}

// The codes here are positive, while ALSA's strerror takes the negative form.
std::string KWAudioErrorText(int error) { return snd_strerror(-error); }
