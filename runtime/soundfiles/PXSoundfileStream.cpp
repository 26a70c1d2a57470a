/*
 * Streams the frames of an uncompressed 8- or 16-bit sound file into destination channels through
 * a buffer of lastFrame + 1 frames, refilled from the file (or from an in-memory image when the
 * data fits one buffer) each time the play position passes frame L. Transfer picks a sample kind,
 * interpolation and channel shape once per call and runs a specialised Run, which walks the buffer
 * with a fractional position, resampling linearly when the rate given differs from the file's.
 * Looping writes loopDelay frames of silence after the data, then wraps to its start. Seek
 * restarts the buffer at a frame, and Read and ReadAdd store or add.
 */
#include "PXSoundfileStream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <fcntl.h>
#include <unistd.h>

#include "DQFunctionTable.h"
#include "DQSignal.h"
#include "PXRegularFile.h"

template <class Iterator>
PXSoundfileStream<Iterator>::PXSoundfileStream(const char* path, const WaveFileStats& stats)
    : buffer(new unsigned char[kBufferBytes]())
{
    // The header is taken only for 1 to kWaveMaxChannels channels of 8- or 16-bit samples at a
    // positive rate up to kWaveMaxSampleRate; otherwise the fields keep their initial values and
    // no file is opened.
    const bool usable = stats.valid && stats.channels >= 1 && stats.channels <= kWaveMaxChannels &&
                        (stats.bytesPerSample == 1 || stats.bytesPerSample == 2) && stats.sampleRate > 0.0 &&
                        stats.sampleRate <= kWaveMaxSampleRate;
    if (usable) {
        channels = stats.channels;
        bytesPerSample = stats.bytesPerSample;
        frameCount = stats.frameCount;
        dataOffset = stats.dataOffset;
        sampleRate = stats.sampleRate;
    }
    // Frames 0 to L-1 are played, and frame L is a guard holding the frame after L-1 so
    // interpolation there has a neighbour; a stereo 16-bit file has 4-byte frames and L =
    // kBufferBytes / 4 - 1.
    frameBytes = static_cast<uint32_t>(bytesPerSample * channels);
    lastFrame = kBufferBytes / frameBytes - 1;
    // The whole buffer starts silent, so a stream without a file plays silence.
    ZeroFrames(0, lastFrame + 1);
    if (!usable || !path) return;

    fd = PXOpenRegularFile(path);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    LoadImage();
    // PreadFrames leaves filePosition where it was, so the streaming reads start from the data's
    // beginning again.
    filePosition = dataOffset;
    fresh = true;
    Fill();
}

// Data that fits one buffer is read once: a short loop then costs no file reads at all, however
// often it wraps.
template <class Iterator>
void PXSoundfileStream<Iterator>::LoadImage()
{
    const uint64_t bytes = static_cast<uint64_t>(frameCount) * frameBytes;
    // An empty file, or data larger than one buffer, keeps no image and is read with pread on each
    // refill.
    if (bytes == 0 || bytes > kBufferBytes) return;
    imageBytes = static_cast<uint32_t>(bytes);
    image.reset(new unsigned char[imageBytes]);
    filePosition = dataOffset;
    PreadFrames(image.get(), imageBytes);
}

template <class Iterator>
PXSoundfileStream<Iterator>::~PXSoundfileStream()
{
    if (fd >= 0) ::close(fd);
}

template <class Iterator>
void PXSoundfileStream<Iterator>::ZeroFrames(uint32_t first, uint32_t count) noexcept
{
    std::memset(buffer.get() + static_cast<size_t>(first) * frameBytes, SilenceByte(),
                static_cast<size_t>(count) * frameBytes);
}

// Reads `wanted` bytes at the file position into `into`. Whatever the file fails to deliver (it
// shrank since its header was read, or a read error) is silence.
template <class Iterator>
void PXSoundfileStream<Iterator>::PreadFrames(unsigned char* into, size_t wanted) noexcept
{
    size_t got = 0;
    while (got < wanted) {
        // pread reads at an explicit offset; filePosition itself is moved only by the caller.
        const ssize_t n = ::pread(fd, into + got, wanted - got, static_cast<off_t>(filePosition + got));
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (got < wanted) std::memset(into + got, SilenceByte(), wanted - got);
}

// Reads `count` frames at the file position (from the image when there is one) into buffer frames
// from `first` on.
template <class Iterator>
void PXSoundfileStream<Iterator>::ReadFileFrames(uint32_t first, uint32_t count) noexcept
{
    unsigned char* into = buffer.get() + static_cast<size_t>(first) * frameBytes;
    const size_t wanted = static_cast<size_t>(count) * frameBytes;
    if (image) {
        // The offset is measured from the data's start; a position at or past the image's end, as
        // after a seek beyond the data, gives silence.
        const uint64_t offset = filePosition - dataOffset;
        const size_t present = offset < imageBytes ? std::min<size_t>(wanted, imageBytes - offset) : 0;
        if (present > 0) std::memcpy(into, image.get() + offset, present);
        if (present < wanted) std::memset(into + present, SilenceByte(), wanted - present);
    } else {
        PreadFrames(into, wanted);
    }
    // The position advances by the full count, including frames filled with silence.
    filePosition += wanted;
}

// Called after a wrap at buffer frame `at`. Between two wraps of one refill lies one whole period
// of the loop (its data, then its delay's silence), and every period after it until near the end
// of the buffer is the same: copy them in, doubling, instead of walking the loop period by period,
// so that a refill costs one buffer's copy however short the loop.
template <class Iterator>
uint32_t PXSoundfileStream<Iterator>::RepeatPeriods(int64_t previousWrap, uint32_t at) noexcept
{
    // Without an earlier wrap in this refill there is no period to repeat yet.
    if (previousWrap < 0 || at <= previousWrap) return at;
    const uint32_t start = static_cast<uint32_t>(previousWrap);
    const uint32_t period = at - start;
    // Whole periods that end before frame L - 1, where the walk's own end rules take over.
    const uint32_t periods = (lastFrame - 1 - at) / period;
    const uint32_t total = periods * period;
    unsigned char* base = buffer.get();
    for (uint32_t done = 0; done < total;) {
        // Each copy draws on everything already periodic from start on, so chunks double (20, 40,
        // 80, 160, 320, then the 340 left) and the source always ends before the destination
        // begins.
        const uint32_t chunk = std::min(total - done, at + done - start);
        std::memcpy(base + static_cast<size_t>(at + done) * frameBytes, base + static_cast<size_t>(start) * frameBytes,
                    static_cast<size_t>(chunk) * frameBytes);
        done += chunk;
    }
    // The frame returned is again a wrap point, matching the state the Wrap before left:
    // nextFileFrame 0 and fresh set.
    return at + total;
}

template <class Iterator>
void PXSoundfileStream<Iterator>::Wrap() noexcept
{
    filePosition = dataOffset;
    position = 0.0;
    nextFileFrame = 0;
    // Fresh tells the next read to start at its own frame instead of copying the guard frame into
    // buffer frame 0.
    fresh = true;
}

template <class Iterator>
void PXSoundfileStream<Iterator>::Fill() noexcept
{
    const uint32_t L = lastFrame;
    // Without a file, every refill is silence.
    if (fd < 0) {
        ZeroFrames(0, L + 1);
        return;
    }
    // A file without frames has nothing to loop: it would wrap without end.
    const bool looping = loop && frameCount > 0;
    uint32_t i = 0;
    int64_t lastWrap = -1;  // buffer frame of this refill's latest wrap
    while (i < L) {
        // Past the data, nextFileFrame counts the delay frames already written, so r is the
        // silence still owed: frameCount 100, loopDelay 10 and nextFileFrame 104 give r = 6.
        if (nextFileFrame >= frameCount) {
            const int64_t r = looping ? static_cast<int64_t>(loopDelay) - static_cast<int64_t>(nextFileFrame - frameCount)
                                      : 0;
            // The owed silence fits before frame L: it is written, the stream wraps, and whole
            // periods are copied where possible.
            if (looping && r > 0 && r < static_cast<int64_t>(L - i)) {
                ZeroFrames(i, static_cast<uint32_t>(r));
                Wrap();
                i += static_cast<uint32_t>(r);
                const uint32_t at = i;
                i = RepeatPeriods(lastWrap, at);
                // After copying, the latest wrap is one period before i, so a later call sees the
                // same period length.
                lastWrap = at == i ? at : i - (at - lastWrap);
            } else if (!looping || r > 0) {
                ZeroFrames(i, L + 1 - i);
                nextFileFrame += L - i;
                i = L;
            } else {
                Wrap();
                const uint32_t at = i;
                i = RepeatPeriods(lastWrap, at);
                lastWrap = at == i ? at : i - (at - lastWrap);
            }
        }
        if (i < L && nextFileFrame < frameCount) {
            if (fresh) {
                fresh = false;
            } else if (i == 0) {
                std::memcpy(buffer.get(), buffer.get() + static_cast<size_t>(L) * frameBytes, frameBytes);
                i = 1;
            }
            const uint64_t remaining = frameCount - nextFileFrame;
            // More data than room: reading runs through the guard frame, so L + 1 - i frames are
            // counted as read.
            if (remaining > L - i) {
                ReadFileFrames(i, L + 1 - i);
                nextFileFrame += L + 1 - i;
                i = L;
            } else {
                const uint32_t r = static_cast<uint32_t>(remaining);
                ReadFileFrames(i, r);
                // Data that ends exactly at frame L leaves the guard silent.
                if (i + r == L) ZeroFrames(L, 1);
                nextFileFrame += r;
                i += r;
            }
        }
    }
}

template <class Iterator>
void PXSoundfileStream<Iterator>::Seek(uint32_t frame) noexcept
{
    // A frame past the data makes Fill treat it as delay or end, as if that many frames had been
    // written.
    filePosition = dataOffset + static_cast<uint64_t>(frame) * frameBytes;
    nextFileFrame = frame;
    position = frame;
    fresh = true;
    Fill();
    bufferPosition = 0.0;
}

template <class Iterator>
uint32_t PXSoundfileStream<Iterator>::GetPosition() const noexcept
{
    // NaN and negative positions give 0; positions of 2^32 - 1 or more are clamped to UINT32_MAX.
    if (!(position > 0.0)) return 0;
    if (position >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(position);
}

// One stored sample as a destination value: 8-bit data is unsigned around 128.
template <class Iterator>
template <int Kind>
typename PXSoundfileStream<Iterator>::Value PXSoundfileStream<Iterator>::Convert(const unsigned char* frame,
                                                                               int channel) noexcept
{
    if constexpr (Kind == 1) {
        // x runs from -128 to 127; times 255 that is -32640 to 32385 as int16, and divided by 127
        // about -1.008 to 1 as float.
        const int x = static_cast<int>(frame[channel]) - 128;
        if constexpr (std::is_same_v<Value, int16_t>)
            return static_cast<int16_t>(x * 255);
        else
            return static_cast<float>(x) * (1.0f / 127.0f);
    } else {
        int16_t s;
        // memcpy reads the two bytes in the machine's byte order without needing an aligned
        // pointer.
        std::memcpy(&s, frame + 2 * channel, sizeof s);
        if constexpr (std::is_same_v<Value, int16_t>)
            return s;
        else
            return static_cast<float>(s) * (1.0f / 32767.0f);
    }
}

template <class Iterator>
template <int Kind, bool Interpolate, bool Add, typename PXSoundfileStream<Iterator>::Layout Shape>
void PXSoundfileStream<Iterator>::Run(Iterator* d, int destinationChannels, uint32_t frames, double step) noexcept
{
    const int F = channels;
    const int common = std::min(F, destinationChannels);
    const uint32_t L = lastFrame;
    const uint32_t fb = frameBytes;
    double bp = bufferPosition;

    auto emit = [](Iterator& it, auto v) {
        if constexpr (Add)
            it.Accumulate(static_cast<Value>(v));
        else
            it.Store(static_cast<Value>(v));
    };

    for (uint32_t j = 0; j < frames; ++j) {
        // bp stays below L between frames, so k + 1 never passes the guard frame L.
        const uint32_t k = static_cast<uint32_t>(bp);
        const unsigned char* a = buffer.get() + static_cast<size_t>(k) * fb;
        const float f = Interpolate ? static_cast<float>(bp - k) : 0.0f;
        // Channel c of this output frame, before the destination's final conversion.
        auto channel = [&](int c) {
            if constexpr (Interpolate) {
                const float va = Convert<Kind>(a, c);
                const float vb = Convert<Kind>(a + fb, c);
                return va + (vb - va) * f;
            } else {
                return Convert<Kind>(a, c);
            }
        };

        if constexpr (Shape == Layout::MonoToStereo) {
            const auto v = channel(0);
            emit(d[0], v);
            emit(d[1], v);
        } else if constexpr (Shape == Layout::StereoToMono) {
            emit(d[0], (channel(0) + channel(1)) * 0.5f);
        } else if constexpr (Shape == Layout::ManyToMono) {
            float sum = 0.0f;
            for (int c = 0; c < F; ++c) sum += channel(c);
            // Every file channel is weighted equally, so three channels of 0.3 give 0.3.
            emit(d[0], sum / static_cast<float>(F));
        } else {
            // Only channels both sides have are written; extra destination channels are left
            // untouched and extra file channels dropped.
            for (int c = 0; c < common; ++c) emit(d[c], channel(c));
        }

        bp += step;
        // Position L of the old buffer is position 0 of the new one; since step is at most L, one
        // refill per output frame is enough.
        while (bp >= L) {
            Fill();
            bp -= L;
        }
    }
    bufferPosition = bp;
}

template <class Iterator>
template <bool Add>
void PXSoundfileStream<Iterator>::Transfer(Iterator* d, int destinationChannels, uint32_t frames, double rate) noexcept
{
    if (destinationChannels <= 0 || !d) return;
    // A file at 44100 played at 48000 gives step 44100 / 48000 = 0.91875; a rate equal to the
    // file's, or not finite or positive, plays frame by frame.
    const bool interpolate = std::isfinite(rate) && rate > 0.0 && rate != sampleRate && sampleRate > 0.0;
    // Past one buffer per output frame a rate only skips whole buffers: bound the step there.
    const double step = interpolate ? std::min(sampleRate / rate, static_cast<double>(lastFrame)) : 1.0;

    Layout shape = Layout::Direct;
    if (channels == 1 && destinationChannels == 2) shape = Layout::MonoToStereo;
    if (channels == 2 && destinationChannels == 1) shape = Layout::StereoToMono;
    if (channels > 2 && destinationChannels == 1) shape = Layout::ManyToMono;
    // The generic lambda turns the run-time kind, interpolation and shape into template arguments,
    // so each of the 16 Run variants per Add has no per-frame branches on them.
    auto run = [&]<int Kind, bool Interp>() {
        switch (shape) {
        case Layout::MonoToStereo: Run<Kind, Interp, Add, Layout::MonoToStereo>(d, destinationChannels, frames, step); break;
        case Layout::StereoToMono: Run<Kind, Interp, Add, Layout::StereoToMono>(d, destinationChannels, frames, step); break;
        case Layout::ManyToMono: Run<Kind, Interp, Add, Layout::ManyToMono>(d, destinationChannels, frames, step); break;
        case Layout::Direct: Run<Kind, Interp, Add, Layout::Direct>(d, destinationChannels, frames, step); break;
        }
    };
    if (bytesPerSample == 1) {
        if (interpolate) run.template operator()<1, true>(); else run.template operator()<1, false>();
    } else {
        if (interpolate) run.template operator()<2, true>(); else run.template operator()<2, false>();
    }
    // The position advances in file frames; a step of 0.91875 over 480 frames adds 441.
    position += static_cast<double>(frames) * step;
}

template <class Iterator>
void PXSoundfileStream<Iterator>::Read(Iterator* d, int destinationChannels, uint32_t frames, double rate) noexcept
{
    Transfer<false>(d, destinationChannels, frames, rate);
}

template <class Iterator>
void PXSoundfileStream<Iterator>::ReadAdd(Iterator* d, int destinationChannels, uint32_t frames, double rate) noexcept
{
    Transfer<true>(d, destinationChannels, frames, rate);
}

// These are the only iterator types the stream is built for; any other type fails at link time.
template class PXSoundfileStream<PXInterleavedBufferIterator<int16_t>>;
template class PXSoundfileStream<PXInterleavedBufferIterator<float>>;
template class PXSoundfileStream<PXIndexedBufferIterator<DQSignal>>;
template class PXSoundfileStream<PXIndexedBufferIterator<DQFunctionTable>>;
