#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Audio devices for the wave stream: 16-bit signed interleaved PCM at 44100 frames per second.
// A device is opened for one direction with a channel count; the owner then queues buffers, which
// the device plays (output) or fills (input) in queue order, marking each done and calling the
// owner's done callback when it has finished with it. The devices are the ALSA PCMs that can play
// (record) 44.1 kHz 16-bit stereo, and the built-in "Null Audio" device, which keeps time with
// the system clock and discards (output) or records silence (input), so that the audio runs in
// real time on a machine without a sound card.
//
// Error codes are positive errno values (0 = success); KWAudioErrorText gives their text.

enum class KWAudioDirection { Output, Input };

inline constexpr int KWAudioSampleRate = 44100;

struct KWAudioDeviceInfo {
    std::string name;     // shown in the settings
    std::string address;  // the ALSA PCM name; empty for the null device
    int channels = 2;     // channel count the device reports
    bool isNull = false;  // the built-in clocked null device
};

// One device buffer. The owner keeps the samples; the device reads or writes them between Queue
// and the done callback.
struct KWAudioBuffer {
    int16_t* data = nullptr;       // frames x channels samples
    uint32_t frames = 0;
    std::atomic<bool> done{true};  // false from Queue until the device has finished with it
};

class KWAudioDevice {
public:
    // Called on the device's own thread each time a buffer is done. Must not block.
    using DoneCallback = void (*)(void* context) noexcept;

    KWAudioDevice() = default;
    KWAudioDevice(const KWAudioDevice&) = delete;
    KWAudioDevice& operator=(const KWAudioDevice&) = delete;
    // Closes the device if the owner did not.
    virtual ~KWAudioDevice() = default;

    // Output: holds playback; queued buffers wait until Start. A new output device plays at once.
    virtual int Pause() = 0;
    // Output: resumes playback. Input: starts recording into the queued buffers.
    virtual int Start() = 0;
    // Appends a buffer to the device's queue (at most QueueCapacity at a time). Never blocks.
    virtual int Queue(KWAudioBuffer& buffer) = 0;
    // Stops the device and hands back every queued buffer, marked done, with one callback each.
    // Input stays stopped until the next Start. Returns within a bounded time.
    virtual int Reset() = 0;
    // Lets the device play what it still holds (at most a short, bounded time), then releases it.
    // Buffers still queued are handed back as by Reset. Safe to call twice.
    virtual int Close() = 0;
    // The first error the device met while running (an unplugged card), 0 when none. A failed
    // device goes on completing buffers at the pace of the system clock, so its owner never waits
    // for it without end.
    virtual int RunError() const noexcept = 0;
    // How often the device ran out of sound since it was opened: an output buffer that was not
    // queued in time for it to play on without a gap (an input that found no buffer to record
    // into). Any thread.
    virtual uint64_t XrunCount() const noexcept = 0;

    static constexpr size_t QueueCapacity = 64;
};

// The devices of one direction that offer 44.1 kHz 16-bit stereo, ALSA's first and "Null Audio"
// always last. ALSA's own "null" PCM keeps no clock and is not listed. UI thread.
std::vector<KWAudioDeviceInfo> KWListAudioDevices(KWAudioDirection direction);

// Opens `info` for `direction` with `channels` channels; on success `device` holds it and 0 is
// returned. UI thread.
int KWOpenAudioDevice(const KWAudioDeviceInfo& info, KWAudioDirection direction, int channels,
                      KWAudioDevice::DoneCallback callback, void* context, std::unique_ptr<KWAudioDevice>& device);

// The system's text for an error code.
std::string KWAudioErrorText(int error);
