/*
 * Tests PXSoundfileStream, which reads WAV sample data through buffer iterators into DQSignal
 * blocks, interleaved int16_t buffers or DQFunctionTables. It covers buffer refills, 8-bit
 * conversion, linear interpolation when the output rate differs from the file's, mixing and
 * spreading of channels, clamped adding, looping with a delay, seeking, and silence when no usable
 * file is there. Make writes a file and reads its header with GetWaveInfo. Each stream is built
 * from that path and header, and ReadBlocks drives it block by block as an audio callback would.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DQFunctionTable.h"
#include "DQSignal.h"
#include "PXSoundfileStream.h"
#include "WaveTestFiles.h"

using namespace wavetest;

namespace {

using SignalStream = PXSoundfileStream<PXIndexedBufferIterator<DQSignal>>;
using ShortStream = PXSoundfileStream<PXInterleavedBufferIterator<int16_t>>;
using TableStream = PXSoundfileStream<PXIndexedBufferIterator<DQFunctionTable>>;

class SoundfileStreamTest : public TempDirTest {
protected:
    // Writes the file and returns its header.
    WaveFileStats Make(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        path = Write(name, bytes);
        WaveFileStats stats;
        // GetWaveInfo fills the header record the stream is built from; every file a test makes
        // here must parse as valid.
        GetWaveInfo(path.c_str(), stats);
        EXPECT_TRUE(stats.valid);
        return stats;
    }
    // `blocks` blocks of one channel pair read into signals, concatenated per channel.
    static std::vector<std::vector<float>> ReadBlocks(SignalStream& s, int blocks, double rate, int channels = 2)
    {
        std::vector<std::vector<float>> out(channels);
        DQSignal l, r;
        for (int b = 0; b < blocks; ++b) {
            // Both iterators start at index 0 each block, so l and r are overwritten every block
            // and the loop below appends them. With channels == 1 only the first iterator is read.
            PXIndexedBufferIterator<DQSignal> it[2] = {{&l, 0}, {&r, 0}};
            // Tests pass a rate of 0.0 where each file frame should come out as exactly one output
            // value.
            s.Read(it, channels, DQBlockSize, rate);
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                out[0].push_back(l[i]);
                if (channels == 2) out[1].push_back(r[i]);
            }
        }
        return out;
    }

    // The file Make wrote last; the streams are opened on it.
    std::string path;
};

// Sample n of channel c of the ramp files: distinct for every frame up to 2^15.
int16_t Ramp(uint32_t n, uint16_t c) { return static_cast<int16_t>(c == 0 ? n % 30000 : -static_cast<int>(n % 30000)); }

TEST_F(SoundfileStreamTest, StereoFramesFollowWithoutGapAcrossBufferRefills)
{
    // 16-bit stereo: L = 16383, so frames 16383 and 16384 lie on either side of the first refill.
    const uint32_t frames = 40000;
    const auto stats = Make("ramp.wav", Generated16(2, 44100, frames, Ramp));
    SignalStream stream(path.c_str(), stats);
    const int blocks = 160;  // 40960 frames: the data, then silence
    const auto out = ReadBlocks(stream, blocks, 44100.0);
    for (uint32_t n = 0; n < frames; ++n) {
        // 16-bit samples map to floats by dividing by 32767.
        ASSERT_FLOAT_EQ(out[0][n], Ramp(n, 0) * (1.0f / 32767.0f)) << n;
        ASSERT_FLOAT_EQ(out[1][n], Ramp(n, 1) * (1.0f / 32767.0f)) << n;
    }
    for (uint32_t n = frames; n < out[0].size(); ++n) ASSERT_EQ(out[0][n], 0.0f) << n;
    EXPECT_TRUE(stream.IsAtEnd());
    // The position counts every frame delivered, silence included: 160 blocks of 256 make 40960.
    EXPECT_EQ(stream.GetPosition(), blocks * DQBlockSize);
}

TEST_F(SoundfileStreamTest, EightBitSamplesConvertToBothDestinationKinds)
{
    Spec spec;
    spec.channels = 1;
    spec.bits = 8;
    // The 8-bit samples are unsigned with 128 as zero, so 128 → 0, 255 → 127/127 = 1 and 0 →
    // −128/127.
    spec.data = {128, 255, 0};
    const auto stats = Make("eight.wav", Build(spec));

    SignalStream floats(path.c_str(), stats);
    const auto f = ReadBlocks(floats, 1, 0.0);
    const float expected[] = {0.0f, 1.0f, -128.0f / 127.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(f[0][i], expected[i], 1e-6f) << i;
        EXPECT_EQ(f[1][i], f[0][i]) << "mono fills both channels";
    }
    for (uint32_t i = 3; i < DQBlockSize; ++i) ASSERT_EQ(f[0][i], 0.0f) << "8-bit silence is 128";

    ShortStream shorts(path.c_str(), stats);
    int16_t buffer[8] = {};
    // Two iterators with a stride of 2 write left and right into alternate slots, so four frames
    // fill all eight shorts.
    PXInterleavedBufferIterator<int16_t> it[2] = {{buffer, 2}, {buffer + 1, 2}};
    shorts.Read(it, 2, 4, 0.0);
    // Converting 8-bit to 16-bit multiplies (byte − 128) by 255: 255 gives 32385 and 0 gives
    // −32640. The fourth frame lies past the data and reads 0.
    const int16_t expectedShorts[] = {0, 0, 127 * 255, 127 * 255, -128 * 255, -128 * 255, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], expectedShorts[i]) << i;
}

TEST_F(SoundfileStreamTest, OtherRatesInterpolateLinearly)
{
    // 22050 -> 44100: two output frames per file frame, the second halfway.
    const auto slow = Make("slow.wav", Generated16(1, 22050, 20000, [](uint32_t n, uint16_t) {
                               // The samples alternate 0, 2000, 0, 2000, so every in-between
                               // output is exactly 1000.
                               return static_cast<int16_t>((n % 2) * 2000);
                           }));
    SignalStream stream(path.c_str(), slow);
    const auto out = ReadBlocks(stream, 130, 44100.0, 1);
    // For output j the left frame is n = j / 2. An odd j is the mean of frames n and n + 1, so j =
    // 3 gives (2000 + 0) / 2 = 1000 on the 32767 scale. The last two outputs are left out because
    // frame n + 1 may not exist.
    for (uint32_t j = 0; j + 2 < out[0].size(); ++j) {
        const uint32_t n = j / 2;
        const float a = (n % 2) * 2000 / 32767.0f, b = ((n + 1) % 2) * 2000 / 32767.0f;
        const float want = j % 2 ? (a + b) * 0.5f : a;
        ASSERT_NEAR(out[0][j], want, 1e-6f) << j;
    }
    // Here the position counts file frames consumed: 130 × 256 outputs at half a frame each.
    EXPECT_EQ(stream.GetPosition(), 130 * DQBlockSize / 2);

    // Across the buffer refills (stereo 16-bit: L = 16383), the right-hand neighbour of the last
    // buffer frame is the next file frame: no frame is repeated, skipped or taken as silence.
    const auto ramp = Make("ramp22.wav", Generated16(2, 22050, 40000, [](uint32_t n, uint16_t c) {
                               return static_cast<int16_t>(c ? -static_cast<int>(n % 1000) : static_cast<int>(n % 1000) * 20);
                           }));
    SignalStream across(path.c_str(), ramp);
    const auto v = ReadBlocks(across, 300, 44100.0);  // 38400 file frames: two refills
    for (uint32_t j = 0; j < v[0].size(); ++j) {
        const uint32_t n = j / 2;
        const float a = (n % 1000) * 20 / 32767.0f, b = ((n + 1) % 1000) * 20 / 32767.0f;
        const float ra = -static_cast<float>(n % 1000) / 32767.0f, rb = -static_cast<float>((n + 1) % 1000) / 32767.0f;
        ASSERT_NEAR(v[0][j], j % 2 ? a + (b - a) * 0.5f : a, 1e-6f) << j;
        ASSERT_NEAR(v[1][j], j % 2 ? ra + (rb - ra) * 0.5f : ra, 1e-6f) << j;
    }

    // 96000 -> 44100 (step above 1) and the highest rate a sound file may have never read past the
    // buffer: every value is one the file holds or lies between two neighbours.
    for (uint32_t rate : {96000u, kWaveMaxSampleRate}) {
        SCOPED_TRACE(rate);
        // Both channels hold a constant ±1000. Any left value other than 0, 1000 or one between
        // them would mean a read outside the buffered frames.
        const auto fast = Make("fast.wav", Generated16(2, rate, 70000, [](uint32_t, uint16_t c) {
                                   return static_cast<int16_t>(c ? -1000 : 1000);
                               }));
        SignalStream s(path.c_str(), fast);
        const auto v = ReadBlocks(s, 200, 44100.0);
        for (size_t j = 0; j < v[0].size(); ++j) {
            ASSERT_TRUE(v[0][j] == 0.0f || std::fabs(v[0][j] - 1000 / 32767.0f) < 1e-6f ||
                        (v[0][j] > 0.0f && v[0][j] < 1000 / 32767.0f))
                << j;
            ASSERT_TRUE(std::isfinite(v[1][j]));
        }
        // At 96000 Hz each output steps about 2.18 frames, so 200 × 256 outputs need roughly
        // 111,000 frames and pass the end of the 70000 in the file.
        EXPECT_TRUE(s.IsAtEnd());
    }
}

TEST_F(SoundfileStreamTest, ChannelLayoutsMixOrSpread)
{
    // Stereo into one destination: (L + R) / 2, 16-bit truncated; more channels: their mean.
    const auto stereo = Make("st.wav", Generated16(2, 44100, 4, [](uint32_t n, uint16_t c) {
                                 // Left is 1000·n and right is 101. The mono value is their sum
                                 // halved and truncated: frame 0 gives 101 / 2 = 50 and frame 1
                                 // gives 1101 / 2 = 550.
                                 return static_cast<int16_t>(c ? 101 : 1000 * static_cast<int>(n));
                             }));
    ShortStream s(path.c_str(), stereo);
    int16_t mono[4];
    PXInterleavedBufferIterator<int16_t> one{mono, 1};
    s.Read(&one, 1, 4, 0.0);
    const int16_t want[] = {50, 550, 1050, 1550};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mono[i], want[i]) << i;

    const auto quad = Make("quad.wav", Generated16(4, 44100, 2, [](uint32_t, uint16_t c) {
                               // The channels hold 1000, 2000, 3000 and 4000, so their mean is
                               // 2500.
                               return static_cast<int16_t>(1000 * (c + 1));
                           }));
    TableStream q(path.c_str(), quad);
    DQFunctionTable table(2);
    PXIndexedBufferIterator<DQFunctionTable> point{&table, 0};
    q.Read(&point, 1, 2, 0.0);
    EXPECT_NEAR(table[0], 2500.0f / 32767.0f, 1e-6f);
    EXPECT_NEAR(table[1], 2500.0f / 32767.0f, 1e-6f);
}

TEST_F(SoundfileStreamTest, AddingClampsSixteenBitSumsSymmetrically)
{
    const auto stats = Make("loud.wav", Generated16(1, 44100, 3, [](uint32_t n, uint16_t) {
                                 return static_cast<int16_t>(n == 0 ? 30000 : n == 1 ? -30000 : 5);
                             }));
    ShortStream s(path.c_str(), stats);
    int16_t buffer[3] = {10000, -10000, 7};
    PXInterleavedBufferIterator<int16_t> it{buffer, 1};
    // ReadAdd adds into the buffer and clamps to ±32767. 10000 + 30000 becomes 32767 and −10000 −
    // 30000 becomes −32767, not −32768, while 7 + 5 = 12 passes through.
    s.ReadAdd(&it, 1, 3, 0.0);
    EXPECT_EQ(buffer[0], 32767);
    EXPECT_EQ(buffer[1], -32767);
    EXPECT_EQ(buffer[2], 12);
}

TEST_F(SoundfileStreamTest, LoopingInsertsExactlyTheDelay)
{
    // 1000 distinct frames, never zero, so silence shows.
    const uint32_t frames = 1000;
    const auto stats = Make("loop.wav", Generated16(1, 44100, frames, [](uint32_t n, uint16_t) {
                                 return static_cast<int16_t>(n + 1);
                             }));
    for (uint32_t delay : {0u, 1u, 300u, 20000u}) {
        SCOPED_TRACE(delay);
        SignalStream s(path.c_str(), stats);
        s.SetLoop(true);
        s.SetLoopDelay(delay);
        s.Seek(0);  // the settings take effect at a refill
        const auto out = ReadBlocks(s, 200, 0.0, 1)[0];
        // Each period is the file followed by the delay in silence. With a delay of 300, outputs
        // 1000 to 1299 are 0 and output 1300 is frame 0 again, value 1/32767.
        const uint32_t period = frames + delay;
        for (uint32_t j = 0; j < out.size(); ++j) {
            const uint32_t p = j % period;
            const float want = p < frames ? (p + 1) / 32767.0f : 0.0f;
            ASSERT_FLOAT_EQ(out[j], want) << j;
        }
    }
}

TEST_F(SoundfileStreamTest, LoweringTheDelayBelowTheSilenceWrapsAtTheNextRefill)
{
    const auto stats = Make("l.wav", Generated16(1, 44100, 100, [](uint32_t n, uint16_t) {
                                 return static_cast<int16_t>(n + 1);
                             }));
    SignalStream s(path.c_str(), stats);
    s.SetLoop(true);
    // The delay is longer than anything read here, so after frame 99 only silence follows.
    s.SetLoopDelay(100000);
    s.Seek(0);
    auto out = ReadBlocks(s, 70, 0.0, 1)[0];  // 17920 frames: the data, then silence past a refill
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(out.back(), 0.0f);
    // Lowering the delay below the silence already played must restart the file. The restart is
    // seen as a 0 followed by frame 0's value, 1/32767.
    s.SetLoopDelay(10);
    out = ReadBlocks(s, 70, 0.0, 1)[0];
    bool restarted = false;
    for (size_t j = 0; j + 1 < out.size(); ++j)
        if (out[j] == 0.0f && out[j + 1] == 1 / 32767.0f) restarted = true;
    EXPECT_TRUE(restarted);
}

TEST_F(SoundfileStreamTest, SeekingAndEndsOfData)
{
    const auto stats = Make("s.wav", Generated16(1, 44100, 500, [](uint32_t n, uint16_t) {
                                 return static_cast<int16_t>(n + 1);
                             }));
    SignalStream s(path.c_str(), stats);
    // 50 frames remain after frame 450: out[0] holds frame 450 (value 451), out[49] holds frame
    // 499 (value 500), and out[50] on is silence.
    s.Seek(450);
    EXPECT_EQ(s.GetPosition(), 450u);
    auto out = ReadBlocks(s, 1, 0.0, 1)[0];
    EXPECT_FLOAT_EQ(out[0], 451 / 32767.0f);
    EXPECT_FLOAT_EQ(out[49], 500 / 32767.0f);
    EXPECT_EQ(out[50], 0.0f);
    EXPECT_TRUE(s.IsAtEnd());

    s.Seek(100000);  // past the end: silence
    out = ReadBlocks(s, 1, 0.0, 1)[0];
    for (float v : out) ASSERT_EQ(v, 0.0f);

    // Whole-file loading at rate 0 gives exactly the file's frames.
    TableStream t(path.c_str(), stats);
    DQFunctionTable table(500);
    PXIndexedBufferIterator<DQFunctionTable> it{&table, 0};
    // A read of exactly the file's frame count moves the iterator's index to 500, one past the
    // last point written.
    t.Read(&it, 1, stats.frameCount, 0.0);
    EXPECT_EQ(it.index, 500u);
    EXPECT_FLOAT_EQ(table[499], 500 / 32767.0f);
    EXPECT_EQ(t.GetPosition(), 500u);
}

TEST_F(SoundfileStreamTest, WithoutAUsableFileItReadsSilence)
{
    // A valid header with no frames. Each case below copies it and breaks one thing at a time: the
    // channel count, the sample size or the validity flag, or pairs it with a file that does not
    // exist.
    auto stats = Make("e.wav", Generated16(2, 44100, 0, Ramp));
    struct Case {
        const char* what;
        std::string file;
        WaveFileStats stats;
        bool loop;
    };
    WaveFileStats noChannels = stats;
    noChannels.channels = 0;
    WaveFileStats eightBit = stats;
    eightBit.bytesPerSample = 1;
    WaveFileStats invalid = stats;
    invalid.valid = false;
    const Case cases[] = {
        {"no frames, looping without delay", path, stats, true},
        {"missing file", Path("missing.wav"), stats, false},
        {"missing 8-bit file", Path("missing.wav"), eightBit, false},
        {"0 channels", path, noChannels, true},
        {"invalid record", path, invalid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SignalStream s(c.file.c_str(), c.stats);
        s.SetLoop(c.loop);
        s.Seek(0);
        // A rate other than the file's makes each case go through the interpolating path as well.
        const auto out = ReadBlocks(s, 100, 48000.0);
        for (float v : out[0]) ASSERT_EQ(v, 0.0f);
    }
}

}  // namespace
