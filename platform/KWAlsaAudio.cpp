/*
 * Lists the ALSA PCMs that pass a 44.1 kHz 16-bit stereo probe, and opens and configures one of
 * them behind a queued-device worker. List filters the hints by name and IOID, probes each one
 * that is left and frees every hint string. Open sets the hardware parameters and wraps the handle
 * in AlsaAudioDevice, whose Transfer moves one buffer through the PCM and whose DeviceClose drains
 * output before closing. ALSA's negative codes are negated into the positive errno values the
 * audio layer returns.
 */
#include "KWAlsaAudio.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "KWQueuedAudioDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// Error handler that discards every ALSA message; SilenceLibraryMessages installs it.
void QuietHandler(const char*, int, const char*, int, const char*, ...) {}

// Hints that are not devices of their own: pure converters around another PCM, surround aliases,
// and the sound servers' generic plug-ins, which "default" reaches where the system routes it
// there (probing them would start their client libraries, which talk on standard error).
bool IsWrapperHint(std::string_view name)
{
    static constexpr std::array<std::string_view, 12> wrappers = {"null", "lavrate", "samplerate", "speexrate",
                                                                  "speex", "upmix",   "vdownmix",   "a52",
                                                                  "usb_stream", "oss", "jack", "pulse"};
    // Only the part before the first colon is compared, so "surround51:CARD=x" is checked as
    // "surround51", and a name without a colon is compared whole because find gives npos.
    const std::string_view base = name.substr(0, name.find(':'));
    if (std::find(wrappers.begin(), wrappers.end(), base) != wrappers.end()) return true;
    // Covers every surround alias, whatever its channel suffix.
    return base.starts_with("surround");
}

snd_pcm_stream_t StreamOf(KWAudioDirection direction)
{
    return direction == KWAudioDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// Whether `name` offers 44.1 kHz 16-bit stereo; `channels` gets the count it reports.
bool Probe(const char* name, KWAudioDirection direction, int& channels)
{
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a device that is busy fails at once instead of stalling the listing.
    if (snd_pcm_open(&pcm, name, StreamOf(direction), SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    // The test calls only check the configuration space and set nothing on the device; && stops at
    // the first test that fails.
    bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
              snd_pcm_hw_params_test_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
              snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S16_LE) == 0 &&
              snd_pcm_hw_params_test_rate(pcm, hw, KWAudioSampleRate, 0) == 0 &&
              snd_pcm_hw_params_test_channels(pcm, hw, 2) == 0;
    if (ok) {
        unsigned int most = 2;
        // If the query fails, `most` stays 2; a card reporting 8 gives 8 channels, while a plug-in
        // reporting thousands gives 2.
        snd_pcm_hw_params_get_channels_max(hw, &most);
        // Converting plug-ins accept any count (thousands); stereo is their natural form.
        channels = most > 32 ? 2 : static_cast<int>(most);
    }
    // Closed whether or not the probe passed.
    snd_pcm_close(pcm);
    return ok;
}

// Owns the PCM handle from Open until DeviceClose closes it.
class AlsaAudioDevice final : public KWQueuedAudioDevice {
public:
    AlsaAudioDevice(snd_pcm_t* pcm_, KWAudioDirection direction, int channels, DoneCallback callback, void* context)
        : KWQueuedAudioDevice(direction, channels, callback, context), pcm(pcm_)
    {
        // Started last, once `pcm` is set, so the worker never meets an unset handle.
        StartWorker();
    }
    // Closing here keeps the derived overrides reachable; a virtual call from the base destructor
    // would no longer dispatch to this class.
    ~AlsaAudioDevice() override { Close(); }

private:
    // Moves one buffer through the PCM in as many partial writes or reads as it takes, advancing
    // by the frame count each call returns, and returns early once `abort` is set.
    void Transfer(KWAudioBuffer& buffer, const std::atomic<bool>& abort) noexcept override
    {
        int16_t* data = buffer.data;
        snd_pcm_uframes_t left = buffer.frames;
        while (left > 0) {
            if (abort.load()) return;
            if (RunError() != 0) {  // a failed device keeps the pace of the system clock
                PaceByClock(left, abort);
                // Only the frames not yet recorded are zeroed, so an input buffer never holds
                // stale samples.
                if (direction == KWAudioDirection::Input) std::memset(data, 0, left * channels * sizeof(int16_t));
                return;
            }
            snd_pcm_sframes_t n;
            if (direction == KWAudioDirection::Output) {
                n = snd_pcm_writei(pcm, data, left);
            } else {
                // Capture is started explicitly whenever the stream is prepared, which includes
                // after an xrun has re-prepared it.
                if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
                n = snd_pcm_readi(pcm, data, left);
            }
            // The non-blocking handle has no room or no data yet; waits at most 50 ms, then looks
            // at `abort` again.
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm, 50);
                continue;
            }
            if (n == -EPIPE) {  // the device ran dry (output) or over (input): start again
                CountXrun();
                // Prepare returns the stream to the prepared state: output goes on with the next
                // write, input through the start above.
                snd_pcm_prepare(pcm);
                continue;
            }
            if (n == -ESTRPIPE) {  // suspended
                Resume();
                continue;
            }
            // Any other failure is recorded, and the next pass takes the RunError branch, which
            // paces the remaining frames by the clock.
            if (n < 0) {
                SetRunError(static_cast<int>(-n));
                continue;
            }
            // Advances by n frames of interleaved samples; for example, 100 stereo frames move
            // `data` by 200 samples.
            data += static_cast<size_t>(n) * channels;
            left -= static_cast<snd_pcm_uframes_t>(n);
        }
    }

    // Retries resume for up to 500 ms while the device answers EAGAIN. If it still cannot resume,
    // prepare restarts the stream instead.
    void Resume() noexcept
    {
        const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(500);
        int r;
        while ((r = snd_pcm_resume(pcm)) == -EAGAIN && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (r < 0) snd_pcm_prepare(pcm);
    }

    void PaceByClock(snd_pcm_uframes_t frames, const std::atomic<bool>& abort) noexcept
    {
        // Integer microseconds, truncated: 256 frames give 256000000 / 44100 = 5804 µs.
        const Clock::time_point end = Clock::now() + std::chrono::microseconds(frames * 1000000 / KWAudioSampleRate);
        while (!abort.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Discards whatever the device still holds and prepares it for the next transfer.
    void DeviceReset() noexcept override
    {
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
    }

    // Returns close's error as a positive errno. A null `pcm` means the device is already closed,
    // so a second call does nothing.
    int DeviceClose() noexcept override
    {
        if (pcm == nullptr) return 0;
        // Only a healthy output device is drained; a failed device, or an input, is dropped at
        // once.
        if (direction == KWAudioDirection::Output && RunError() == 0) {
            // Let the frames still in the device's ring play, for at most half a second.
            if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
            const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(500);
            snd_pcm_sframes_t delay = 0;
            // Polls every 5 ms until the ring is empty, the stream stops running, delay fails, or
            // the 500 ms limit passes.
            while (snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING && snd_pcm_delay(pcm, &delay) == 0 && delay > 0 &&
                   Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Whatever remains in the ring is discarded before the close.
        snd_pcm_drop(pcm);
        const int r = snd_pcm_close(pcm);
        pcm = nullptr;
        return r < 0 ? -r : 0;
    }

    snd_pcm_t* pcm;
};

// Access, format, channel count and rate must be accepted exactly, while period and buffer size
// are only requests. Returns ALSA's negative code at the first refusal, otherwise prepare's
// result.
int Configure(snd_pcm_t* pcm, int channels)
{
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    int r;
    if ((r = snd_pcm_hw_params_any(pcm, hw)) < 0) return r;
    if ((r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return r;
    if ((r = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0) return r;
    if ((r = snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(channels))) < 0) return r;
    if ((r = snd_pcm_hw_params_set_rate(pcm, hw, KWAudioSampleRate, 0)) < 0) return r;
    // A short device ring: a buffer counts as done about when it starts to sound, as the stream's
    // timing expects.
    snd_pcm_uframes_t period = 256;
    // The near calls move the sizes to values the device allows. Their results are not checked;
    // snd_pcm_hw_params decides.
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    // Four periods: 256 frames give a 1024-frame ring, about 23 ms at 44100 Hz.
    snd_pcm_uframes_t size = period * 4;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &size);
    if ((r = snd_pcm_hw_params(pcm, hw)) < 0) return r;
    return snd_pcm_prepare(pcm);
}

}  // namespace

// call_once installs the handler exactly once, even when the first calls come from several threads
// at the same time.
void KWAlsaAudio::SilenceLibraryMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietHandler); });
}

std::vector<KWAudioDeviceInfo> KWAlsaAudio::List(KWAudioDirection direction)
{
    SilenceLibraryMessages();
    std::vector<KWAudioDeviceInfo> devices;
    void** hints = nullptr;
    // Card -1 asks for the hints of every card; a failure yields an empty list.
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) return devices;
    const char* wanted = direction == KWAudioDirection::Output ? "Output" : "Input";
    // The hint array ends with a null entry.
    for (void** h = hints; *h != nullptr; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        // A missing IOID means the hint serves both directions, so it is probed as the direction
        // asked for.
        char* ioid = snd_device_name_get_hint(*h, "IOID");
        int channels = 2;
        if (name != nullptr && !IsWrapperHint(name) && (ioid == nullptr || std::strcmp(ioid, wanted) == 0) &&
            Probe(name, direction, channels)) {
            KWAudioDeviceInfo info;
            info.address = name;
            // The first line of the description names the device; the name itself when there is none.
            std::string text = desc != nullptr ? std::string(desc) : std::string(name);
            // When the text has no newline, find gives npos and the whole text is kept.
            info.name = text.substr(0, text.find('\n'));
            info.channels = channels;
            devices.push_back(std::move(info));
        }
        // The hint strings are allocated by ALSA and freed here whether or not the hint was kept;
        // free of a null pointer does nothing.
        std::free(name);
        std::free(desc);
        std::free(ioid);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

// Opens non-blocking, which Transfer's EAGAIN-and-wait handling expects. If configuring fails, the
// handle is closed before the negated code is returned.
int KWAlsaAudio::Open(const KWAudioDeviceInfo& info, KWAudioDirection direction, int channels,
                      KWAudioDevice::DoneCallback callback, void* context, std::unique_ptr<KWAudioDevice>& device)
{
    SilenceLibraryMessages();
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, info.address.c_str(), StreamOf(direction), SND_PCM_NONBLOCK);
    if (r < 0) return -r;
    if ((r = Configure(pcm, channels)) < 0) {
        snd_pcm_close(pcm);
        return -r;
    }
    // The device takes ownership of `pcm` from here on.
    device = std::make_unique<AlsaAudioDevice>(pcm, direction, channels, callback, context);
    return 0;
}
