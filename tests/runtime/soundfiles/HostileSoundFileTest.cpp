// Sound files a hostile or unlucky user may give: rates far outside audio, loops of a frame or
// two, pipes and devices where a file should be, files whose reads fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "DQFunctionTable.h"
#include "DQSignal.h"
#include "PXSoundfileStream.h"
#include "PXWaveOutFile.h"
#include "WaveTestFiles.h"

using namespace wavetest;

namespace {

using SignalStream = PXSoundfileStream<PXIndexedBufferIterator<DQSignal>>;
using Bytes = std::vector<uint8_t>;

class HostileSoundFileTest : public TempDirTest {};

// The first `count` samples of channel 0 read through `s`, `frames` at a time at `rate`.
std::vector<float> ReadChannel(SignalStream& s, size_t count, double rate)
{
    std::vector<float> out;
    DQSignal l, r;
    while (out.size() < count) {
        PXIndexedBufferIterator<DQSignal> it[2] = {{&l, 0}, {&r, 0}};
        s.Read(it, 2, DQBlockSize, rate);
        for (uint32_t i = 0; i < DQBlockSize && out.size() < count; ++i) out.push_back(l[i]);
    }
    return out;
}

TEST_F(HostileSoundFileTest, RatesFarOutsideAudioAreNotSoundFiles)
{
    // The file a user met: 61 bytes, one stereo frame, 4,294,923,076 frames per second.
    Spec found;
    found.rate = 4294923076u;
    found.data = Samples16({1000, -1000});
    Bytes bytes = Build(found);
    bytes.resize(61, 0);
    struct Case {
        const char* what;
        Bytes file;
        bool valid;
    };
    const Case cases[] = {
        {"4.29 GHz", bytes, false},
        {"1 MHz and one frame more", Generated16(2, kWaveMaxSampleRate + 1, 4, [](uint32_t, uint16_t) { return int16_t{1}; }), false},
        {"1 MHz", Generated16(2, kWaveMaxSampleRate, 4, [](uint32_t, uint16_t) { return int16_t{1}; }), true},
        {"768 kHz", Generated16(1, 768000, 4, [](uint32_t, uint16_t) { return int16_t{1}; }), true},
        {"1 Hz", Generated16(1, 1, 4, [](uint32_t, uint16_t) { return int16_t{1}; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("rate.wav", c.file);
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        EXPECT_EQ(stats.valid, c.valid);
        // A record bent past the limit gives a stream that reads silence.
        WaveFileStats bent = stats;
        bent.valid = true;
        bent.channels = 2;
        bent.bytesPerSample = 2;
        bent.sampleRate = 4294923076.0;
        SignalStream s(path.c_str(), bent);
        for (float v : ReadChannel(s, 1024, 44100.0)) ASSERT_EQ(v, 0.0f);
    }
}

// A loop shorter than the stream's buffer plays from memory: once the stream is made, emptying
// the file changes nothing, however fast the loop is read and however often it wraps.
TEST_F(HostileSoundFileTest, ShortLoopsPlayFromMemoryAtEveryRate)
{
    for (const uint32_t rate : {44100u, 48000u, kWaveMaxSampleRate}) {
        for (const uint32_t frames : {1u, 2u, 3u, 1000u}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(frames) + " frames");
            const std::string path = Write("loop.wav", Generated16(2, rate, frames, [](uint32_t, uint16_t c) {
                                               return static_cast<int16_t>(c ? -3000 : 3000);
                                           }));
            WaveFileStats stats;
            GetWaveInfo(path.c_str(), stats);
            ASSERT_TRUE(stats.valid);
            SignalStream s(path.c_str(), stats);
            s.SetLoop(true);
            ASSERT_EQ(truncate(path.c_str(), 0), 0);
            // Every frame of the loop is the same: so is nearly every value read, whatever the rate,
            // once the buffer filled before the loop was switched on has been read (where the data
            // ends on the buffer's last frame, its right-hand neighbour is silence), and none is
            // outside the file's values.
            const float level = 3000 / 32767.0f;
            const std::vector<float> v = ReadChannel(s, 200 * DQBlockSize, 44100.0);
            size_t exact = 0, outside = 0, n = 0;
            for (size_t j = 20000; j < v.size(); ++j, ++n) {
                exact += std::fabs(v[j] - level) < 1e-6f;
                outside += v[j] < 0.0f || v[j] > level + 1e-6f;
            }
            EXPECT_EQ(outside, 0u);
            EXPECT_GE(exact, n - 10);
        }
    }
}

// The refills written out step by step as the stream's rules give them, over data in memory: what
// the stream must read, buffer by buffer, however it fills its buffer.
class RefillModel {
public:
    RefillModel(std::vector<int16_t> data, uint32_t lastFrame) : data(std::move(data)), L(lastFrame), buffer(L + 1) {}

    void SetLoop(bool on, uint32_t delay)
    {
        loop = on;
        loopDelay = delay;
    }
    void Seek(uint32_t frame)
    {
        next = frame;
        fresh = true;
        Fill();
        position = 0;
    }
    // The next frame a reader at the file's own rate gets.
    int16_t Read()
    {
        const int16_t v = buffer[position];
        if (++position >= L) {
            Fill();
            position = 0;
        }
        return v;
    }

private:
    void Fill()
    {
        const uint64_t N = data.size();
        const bool looping = loop && N > 0;
        uint32_t i = 0;
        auto zero = [&](uint32_t from, uint32_t count) { std::fill_n(buffer.begin() + from, count, int16_t{0}); };
        auto wrap = [&] {
            next = 0;
            fresh = true;
        };
        while (i < L) {
            if (next >= N) {
                const int64_t r = looping ? static_cast<int64_t>(loopDelay) - static_cast<int64_t>(next - N) : 0;
                if (looping && r > 0 && r < static_cast<int64_t>(L - i)) {
                    zero(i, static_cast<uint32_t>(r));
                    wrap();
                    i += static_cast<uint32_t>(r);
                } else if (!looping || r > 0) {
                    zero(i, L + 1 - i);
                    next += L - i;
                    i = L;
                } else {
                    wrap();
                }
            }
            if (i < L && next < N) {
                if (fresh) {
                    fresh = false;
                } else if (i == 0) {
                    buffer[0] = buffer[L];
                    i = 1;
                }
                const uint64_t remaining = N - next;
                const uint32_t count = remaining > L - i ? L + 1 - i : static_cast<uint32_t>(remaining);
                std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(next), count, buffer.begin() + i);
                if (remaining <= L - i && i + count == L) buffer[L] = 0;
                next += count;
                i = remaining > L - i ? L : i + count;
            }
        }
    }

    std::vector<int16_t> data;
    uint32_t L;
    std::vector<int16_t> buffer;
    bool loop = false;
    uint32_t loopDelay = 0;
    uint64_t next = 0;
    bool fresh = true;
    uint32_t position = 0;
};

// Loops of every length, with and without a delay, read at the file's rate over several refills:
// the stream gives exactly what its refill rules give, frame for frame.
TEST_F(HostileSoundFileTest, LoopsOfEveryLengthFollowTheRefillRules)
{
    struct Case {
        uint16_t channels;
        uint32_t frames;
        uint32_t delay;
    };
    const Case cases[] = {{2, 1, 0},  {2, 1, 1},     {2, 2, 0},    {2, 3, 5},     {2, 7, 100},   {1, 5, 0},
                          {1, 17, 3}, {2, 5000, 7},  {2, 16383, 0}, {2, 16382, 0}, {2, 8191, 1},  {1, 65535, 0},
                          {2, 4, 16380}, {2, 1, 16381}, {2, 30000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frames) + " frames, delay " +
                     std::to_string(c.delay));
        auto sample = [](uint32_t n) { return static_cast<int16_t>(100 + n % 20000); };
        const std::string path =
            Write("loop.wav", Generated16(c.channels, 44100, c.frames, [&](uint32_t n, uint16_t) { return sample(n); }));
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        ASSERT_TRUE(stats.valid);
        std::vector<int16_t> data;
        for (uint32_t n = 0; n < c.frames; ++n) data.push_back(sample(n));
        RefillModel model(data, 65536 / (2u * c.channels) - 1);

        // Looping from a fresh start, as the SoundIn contraption sets it before every block.
        SignalStream s(path.c_str(), stats);
        s.SetLoop(true);
        s.SetLoopDelay(c.delay);
        s.Seek(0);
        model.SetLoop(true, c.delay);
        model.Seek(0);
        const std::vector<float> v = ReadChannel(s, 4 * 65536, 0.0);  // past at least four refills
        size_t wrong = 0, first = v.size();
        for (size_t j = 0; j < v.size(); ++j)
            if (v[j] != model.Read() * (1.0f / 32767.0f) && ++wrong == 1) first = j;
        EXPECT_EQ(wrong, 0u) << "first at " << first;
    }
}

// A pipe with nobody at its other end, a device, a folder, a file whose reads fail: no reader
// waits for them or fails on them; each is no sound file.
TEST_F(HostileSoundFileTest, PipesDevicesFoldersAndUnreadableFilesAreNoSoundFiles)
{
    const std::string fifo = dir + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir, std::string("/dev/zero"), std::string("/proc/self/mem")}) {
        SCOPED_TRACE(path);
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        EXPECT_FALSE(stats.valid);

        DQFunctionTable table(16);
        for (uint32_t i = 0; i <= 16; ++i) table.Points()[i] = 0.5f;
        LoadWaveFile(table, path.c_str(), nullptr);
        EXPECT_EQ(table.Points()[0], 0.5f) << "untouched";

        // A stream made with a header read elsewhere reads silence.
        WaveFileStats borrowed;
        borrowed.valid = true;
        borrowed.sampleRate = 44100.0;
        borrowed.bytesPerSample = 2;
        borrowed.channels = 2;
        borrowed.frameCount = 100000;
        borrowed.dataOffset = 44;
        SignalStream s(path.c_str(), borrowed);
        for (float v : ReadChannel(s, 2048, 44100.0)) ASSERT_EQ(v, 0.0f);
    }
    for (const std::string& path : {fifo, dir, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        for (const bool overwrite : {false, true}) {
            PXWaveOutFile out(path.c_str(), 44100, 2, overwrite);
            EXPECT_FALSE(out.IsOpen()) << "a recording goes only into a regular file";
        }
    }
}

}  // namespace
