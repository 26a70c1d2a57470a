/*
 * Tests the WAV code in three parts. GetWaveInfo must accept every readable layout and refuse the
 * rest. LoadWaveFile must read a file into a mono function table. PXWaveOutFile must create a
 * file, append to one, read, seek, truncate, stop at the format's size limit and refuse targets it
 * cannot write. Files are built byte by byte from wavetest::Spec, so each case changes one field
 * of a known-good header.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "DQFunctionTable.h"
#include "PXWaveOutFile.h"
#include "WaveFileStats.h"
#include "WaveTestFiles.h"

using namespace wavetest;

namespace {

class WaveFileTest : public TempDirTest {};

// A byte vector of n copies of v, used as sample data or filler.
std::vector<uint8_t> Bytes(size_t n, uint8_t v = 0x11) { return std::vector<uint8_t>(n, v); }

TEST_F(WaveFileTest, HeaderReaderAcceptsEveryReadableLayout)
{
    const Chunk list{"LIST", Bytes(13)};  // odd size: a pad byte follows
    struct Case {
        const char* what;
        Spec spec;
        double rate;
        int bytesPerSample, channels;
        uint32_t frames;
    };
    Spec stereo8;
    stereo8.bits = 8;
    stereo8.data = Bytes(1000);
    Spec stereo16;
    stereo16.data = Bytes(1000);
    Spec mono22k;
    mono22k.channels = 1;
    mono22k.rate = 22050;
    mono22k.data = Bytes(999);  // a half frame at the end does not count
    Spec chunksAround = stereo16;
    chunksAround.before = {list};
    chunksAround.between = {{"fact", Bytes(4)}, list};
    chunksAround.after = {list};
    Spec dataFirst = stereo16;
    dataFirst.dataFirst = true;
    Spec longFormat = stereo16;
    longFormat.formatSize = 18;
    Spec claimsTooMuch = stereo16;
    claimsTooMuch.dataSizeField = 0x7FFFFFF0;  // only the 1000 bytes present count
    Spec sixChannels;
    sixChannels.channels = 6;
    sixChannels.rate = 48000;
    sixChannels.data = Bytes(1200);
    Spec empty = stereo16;
    empty.data.clear();

    // The expected frames are data bytes ÷ (bytes per sample × channels): 1000 ÷ 2 = 500, 1000 ÷ 4
    // = 250, 999 ÷ 2 = 499 and 1200 ÷ 12 = 100.
    const Case cases[] = {
        {"8-bit stereo", stereo8, 44100, 1, 2, 500},
        {"16-bit stereo", stereo16, 44100, 2, 2, 250},
        {"16-bit mono at 22050 Hz", mono22k, 22050, 2, 1, 499},
        {"chunks before, between and after", chunksAround, 44100, 2, 2, 250},
        {"data before fmt", dataFirst, 44100, 2, 2, 250},
        {"18-byte fmt", longFormat, 44100, 2, 2, 250},
        {"data size beyond the file", claimsTooMuch, 44100, 2, 2, 250},
        {"six channels", sixChannels, 48000, 2, 6, 100},
        {"no frames", empty, 44100, 2, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("a.wav", Build(c.spec));
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        ASSERT_TRUE(stats.valid);
        EXPECT_EQ(stats.sampleRate, c.rate);
        EXPECT_EQ(stats.bytesPerSample, c.bytesPerSample);
        EXPECT_EQ(stats.channels, c.channels);
        EXPECT_EQ(stats.frameCount, c.frames);
        // The data offset points at the samples.
        const auto bytes = ReadBytes(path);
        ASSERT_LE(stats.dataOffset, bytes.size());
        // The eight bytes before dataOffset are the "data" id and its size field, so dataOffset is
        // the first sample byte whatever chunks come before.
        EXPECT_EQ(std::string(bytes.begin() + stats.dataOffset - 8, bytes.begin() + stats.dataOffset - 4), "data");
    }
}

TEST_F(WaveFileTest, HeaderReaderRefusesWhatItCannotRead)
{
    Spec good;
    good.data = Bytes(400);
    // Copies the good spec, applies one change and builds the bytes.
    auto with = [&](auto change) {
        Spec s = good;
        change(s);
        return Build(s);
    };
    const std::vector<uint8_t> whole = Build(good);
    // Thirty bytes end partway through the header, before the format fields are all present.
    std::vector<uint8_t> truncated(whole.begin(), whole.begin() + 30);
    std::vector<uint8_t> notWave = whole;
    // Bytes 8 to 11 of a RIFF file hold the form type "WAVE".
    notWave[8] = 'X';
    std::vector<uint8_t> noData = whole;
    // The data chunk comes last with 400 bytes, so its id starts 408 bytes from the end.
    noData[whole.size() - 400 - 8] = 'D';  // "Data" is not "data"
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"compressed", with([](Spec& s) { s.formatTag = 2; })},
        {"24-bit", with([](Spec& s) { s.bits = 24; })},
        {"0 channels", with([](Spec& s) { s.channels = 0; })},
        {"65 channels", with([](Spec& s) { s.channels = 65; })},
        {"rate 0", with([](Spec& s) { s.rate = 0; })},
        {"14-byte fmt", with([](Spec& s) { s.formatSize = 14; })},
        {"not WAVE", notWave},
        {"no data chunk", noData},
        {"truncated header", truncated},
        {"empty file", {}},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::string path = Write("bad.wav", bytes);
        WaveFileStats stats;
        // Set to true first, so only GetWaveInfo itself can make it false.
        stats.valid = true;
        GetWaveInfo(path.c_str(), stats);
        EXPECT_FALSE(stats.valid);
    }
    WaveFileStats stats;
    GetWaveInfo(Path("missing.wav").c_str(), stats);
    EXPECT_FALSE(stats.valid);
    GetWaveInfo("", stats);
    EXPECT_FALSE(stats.valid);
    GetWaveInfo(nullptr, stats);
    EXPECT_FALSE(stats.valid);
}

TEST_F(WaveFileTest, LoaderMixesToMonoAtTheSystemRate)
{
    // Stereo at 44100 Hz: (L + R) / 32768 x 0.76; the points after the file are 0, guard included.
    const std::string stereo = Write("s.wav", Generated16(2, 44100, 4, [](uint32_t n, uint16_t c) {
                                         return static_cast<int16_t>(c == 0 ? 1000 * (n + 1) : -250);
                                     }));
    DQFunctionTable table(6);
    // All seven points are filled with 9, the guard point at index 6 included, to show that the
    // loader writes 0 past the file.
    for (uint32_t i = 0; i <= 6; ++i) table[i] = 9.0f;
    WaveFileStats stats;
    LoadWaveFile(table, stereo.c_str(), &stats);
    EXPECT_TRUE(stats.valid);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(table[i], (1000.0f * (i + 1) / 32768.0f + -250.0f / 32768.0f) * 0.76f) << i;
    EXPECT_EQ(table[4], 0.0f);
    EXPECT_EQ(table[6], 0.0f);

    // Mono at 22050 Hz: two points per file frame, the second halfway; past the end 0.
    const std::string mono = Write("m.wav", Generated16(1, 22050, 3, [](uint32_t n, uint16_t) {
                                       return static_cast<int16_t>(3000 * n);
                                   }));
    DQFunctionTable slow(10);
    LoadWaveFile(slow, mono.c_str(), nullptr);
    // Frames 0, 3000 and 6000 give points with halfway values between them. Frame 2's second point
    // stays at 6000 rather than falling toward silence, and zeros begin at point 6.
    const float expected[] = {0, 1500, 3000, 4500, 6000, 6000};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_NEAR(slow[i], expected[i] / 32768.0f, 1e-6f) << i;
    for (uint32_t i = 6; i <= 10; ++i) EXPECT_EQ(slow[i], 0.0f) << i;

    // An invalid file leaves the table as it was.
    const std::string bad = Write("bad.wav", Bytes(64));
    // The 64 bytes of 0x11 are no WAV file, so point 0 keeps the value from the stereo load.
    LoadWaveFile(table, bad.c_str(), nullptr);
    EXPECT_FLOAT_EQ(table[0], (1000.0f / 32768.0f + -250.0f / 32768.0f) * 0.76f);
}

TEST_F(WaveFileTest, WriterCreatesAHeaderThatItFinishes)
{
    const std::string path = Path("new.wav");
    {
        // The fourth argument false opens an existing file or creates a new one without emptying
        // it.
        PXWaveOutFile out(path.c_str(), 44100, 2, false);
        ASSERT_TRUE(out.IsOpen());
        auto bytes = ReadBytes(path);
        // A new file starts as a bare 44-byte header whose RIFF size (byte 4) and data size (byte
        // 40) stay 0 until the writer finishes the header.
        ASSERT_EQ(bytes.size(), 44u);
        EXPECT_EQ(Le32At(bytes, 4), 0u);
        EXPECT_EQ(Le32At(bytes, 40), 0u);
        const int16_t frames[] = {1, -1, 2, -2, 3, -3};
        // Three stereo 16-bit frames are 12 bytes. Once the writer is destroyed, the file is 56
        // bytes, with a RIFF size of 56 − 8 = 48 and a data size of 12.
        EXPECT_EQ(out.Write(frames, 3), 3u);
        EXPECT_EQ(out.GetFrameCount(), 3u);
    }
    const auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(Le32At(bytes, 4), 48u);
    EXPECT_EQ(Le32At(bytes, 40), 12u);
    WaveFileStats stats;
    GetWaveInfo(path.c_str(), stats);
    EXPECT_TRUE(stats.valid);
    EXPECT_EQ(stats.channels, 2);
    EXPECT_EQ(stats.frameCount, 3u);
    EXPECT_EQ(stats.dataOffset, 44u);

    // Overwriting (as the export does) empties any existing file, of this format or another.
    for (uint16_t channels : {2, 1}) {
        SCOPED_TRACE(channels);
        Write("new.wav", Generated16(channels, 22050, 50, [](uint32_t, uint16_t) { return int16_t{9}; }));
        PXWaveOutFile again(path.c_str(), 44100, 2, true);
        ASSERT_TRUE(again.IsOpen());
        EXPECT_EQ(again.GetFrameCount(), 0u);
        const auto fresh = ReadBytes(path);
        ASSERT_EQ(fresh.size(), 44u);
        // Byte 24 holds the sample rate, which now comes from the writer and not from the file
        // that was there.
        EXPECT_EQ(Le32At(fresh, 24), 44100u);
        EXPECT_EQ(Le32At(fresh, 40), 0u);
    }
}

TEST_F(WaveFileTest, WriterAppendsOnlyWhenTheHeaderMatches)
{
    const auto existing = Generated16(2, 44100, 100, [](uint32_t n, uint16_t c) {
        return static_cast<int16_t>(c ? -static_cast<int>(n) : static_cast<int>(n));
    });
    {
        const std::string path = Write("rec.wav", existing);
        PXWaveOutFile out(path.c_str(), 44100, 2, false);
        ASSERT_TRUE(out.IsOpen());
        EXPECT_EQ(out.GetFrameCount(), 100u);
        // Seeking to the frame count puts the next write after the existing frames; 0 means
        // success.
        ASSERT_EQ(out.Seek(out.GetFrameCount()), 0);
        const int16_t more[] = {500, 501, 502, 503};
        EXPECT_EQ(out.Write(more, 2), 2u);
        ASSERT_TRUE(out.Close());
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        EXPECT_EQ(stats.frameCount, 102u);
        PXWaveOutFile back(path.c_str(), 44100, 2, false);
        std::vector<int16_t> all(2 * 102);
        EXPECT_EQ(back.Read(all.data(), 102), 102u);
        EXPECT_EQ(all[2 * 99], 99);
        EXPECT_EQ(all[2 * 99 + 1], -99);
        // Entry 203 is the right sample of the second appended frame.
        EXPECT_EQ(all[2 * 101 + 1], 503);
    }
    // Mismatches leave the writer unopened and the file as it was.
    auto with = [&](auto change) {
        Spec s;
        s.data = Bytes(400);
        change(s);
        return Build(s);
    };
    // Appending is refused for any file that is not 16-bit stereo at 44100 Hz with a 16-byte
    // format chunk and the data chunk last.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"mono", with([](Spec& s) { s.channels = 1; })},
        {"48000 Hz", with([](Spec& s) { s.rate = 48000; })},
        {"18-byte fmt", with([](Spec& s) { s.formatSize = 18; })},
        {"8-bit", with([](Spec& s) { s.bits = 8; })},
        {"a chunk after the data", with([](Spec& s) { s.after = {{"LIST", Bytes(8)}}; })},
        {"not a WAVE file", Bytes(100, 'x')},
    };
    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        const std::string path = Write("other.wav", bytes);
        {
            PXWaveOutFile out(path.c_str(), 44100, 2, false);
            EXPECT_FALSE(out.IsOpen());
        }
        // A refused file is left byte for byte as it was.
        EXPECT_EQ(ReadBytes(path), bytes);
    }
    // A chunk before the format is skipped; opening and closing without writing changes nothing.
    const auto listed = with([](Spec& s) { s.before = {{"LIST", Bytes(5)}}; });
    const std::string path = Write("listed.wav", listed);
    {
        PXWaveOutFile out(path.c_str(), 44100, 2, false);
        EXPECT_TRUE(out.IsOpen());
        EXPECT_EQ(out.GetFrameCount(), 100u);
    }
    EXPECT_EQ(ReadBytes(path), listed);
}

TEST_F(WaveFileTest, WriterReadsSeeksAndTruncatesWithinItsData)
{
    const std::string path = Write("r.wav", Generated16(2, 44100, 100, [](uint32_t n, uint16_t) {
                                       return static_cast<int16_t>(n + 1);
                                   }));
    PXWaveOutFile out(path.c_str(), 44100, 2, false);
    ASSERT_TRUE(out.IsOpen());
    std::vector<int16_t> buffer(2 * 16384, 7);
    // Only 100 frames exist. Read returns 100 and zeroes the rest of the buffer, so entry 198
    // (frame 99 left) is 100 and entries from 200 on are 0.
    EXPECT_EQ(out.Read(buffer.data(), 16384), 100u);
    EXPECT_EQ(buffer[198], 100);
    EXPECT_EQ(buffer[200], 0);
    EXPECT_EQ(buffer.back(), 0);
    EXPECT_EQ(out.Read(buffer.data(), 10), 0u);

    // A seek past the end stops at the last frame, 100, and still returns 0.
    EXPECT_EQ(out.Seek(5000), 0);
    EXPECT_EQ(out.GetCurrentFrame(), 100u);
    out.Seek(98);
    // From frame 98 only two frames remain: entry 0 is frame 98's value 99, and entry 4, the third
    // frame, is 0.
    EXPECT_EQ(out.Read(buffer.data(), 4), 2u);
    EXPECT_EQ(buffer[0], 99);
    EXPECT_EQ(buffer[4], 0);

    // Truncate cuts the file back to its 44-byte header and keeps it open for writing.
    out.Truncate();
    EXPECT_EQ(out.GetFrameCount(), 0u);
    EXPECT_TRUE(out.IsOpen());
    EXPECT_EQ(ReadBytes(path).size(), 44u);
    out.Truncate();  // nothing to empty
    EXPECT_TRUE(out.IsOpen());
    EXPECT_FALSE(out.HasFailed());
}

TEST_F(WaveFileTest, WriterStopsAtTheFormatsSizeLimit)
{
    // The RIFF size counts everything after the file's first 8 bytes, so 44 − 8 = 36 header bytes
    // share the 32-bit field with the data. (0xFFFFFFFF − 36) / 4 gives 1073741814 frames.
    EXPECT_EQ(PXWaveOutFile::MaxFrames(4, 44), (0xFFFFFFFFu - 36u) / 4u);
    // A frame size of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(PXWaveOutFile::MaxFrames(0, 44), 0u);

    // A sparse file whose data reaches 16 frames short of the limit.
    const uint32_t limit = PXWaveOutFile::MaxFrames(4, 44);
    Spec s;
    s.dataSizeField = static_cast<int64_t>(limit - 16) * 4;
    const std::string path = Write("big.wav", Build(s));
    // Extending the file by truncate makes it sparse, so the test needs no gigabytes of real data;
    // the test is skipped where this fails.
    if (truncate(path.c_str(), 44 + static_cast<off_t>(limit - 16) * 4) != 0) GTEST_SKIP() << "no sparse files here";
    PXWaveOutFile out(path.c_str(), 44100, 2, false);
    ASSERT_TRUE(out.IsOpen());
    ASSERT_EQ(out.GetFrameCount(), limit - 16);
    out.Seek(out.GetFrameCount());
    std::vector<int16_t> frames(2 * 100, 1);
    // Only the 16 frames left below the limit are written. The writer is then marked failed, and
    // later writes write nothing.
    EXPECT_EQ(out.Write(frames.data(), 100), 16u);
    EXPECT_TRUE(out.HasFailed());
    EXPECT_EQ(out.Write(frames.data(), 1), 0u);
    ASSERT_TRUE(out.UpdateHeader());
    std::vector<uint8_t> header(44);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(header.data(), 1, header.size(), f), header.size());
    std::fclose(f);
    // The RIFF size is 36 + limit × 4 = 4294967292, the highest value below 0xFFFFFFFF that a
    // whole number of 4-byte frames allows.
    EXPECT_EQ(Le32At(header, 4), 0xFFFFFFFFu - (0xFFFFFFFFu - 36u) % 4u);
    EXPECT_EQ(Le32At(header, 40), limit * 4u);
}

TEST_F(WaveFileTest, WriterThatCannotWriteStaysUnopened)
{
    // Creating in a missing directory, and a device that refuses every write.
    PXWaveOutFile missing(Path("no/such/dir.wav").c_str(), 44100, 2, true);
    EXPECT_FALSE(missing.IsOpen());
    // Every write to /dev/full fails, so the header cannot be written and the writer stays
    // unopened.
    if (access("/dev/full", W_OK) == 0) {
        PXWaveOutFile full("/dev/full", 44100, 2, true);
        EXPECT_FALSE(full.IsOpen());
    }
    // Deferred creation leaves a missing file alone until asked.
    const std::string later = Path("later.wav");
    // The fifth argument true delays creating the file until CreatePending, which then writes the
    // 44-byte header.
    PXWaveOutFile deferred(later.c_str(), 44100, 2, false, true);
    EXPECT_TRUE(deferred.IsPending());
    EXPECT_FALSE(deferred.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(later));
    EXPECT_TRUE(deferred.CreatePending());
    EXPECT_EQ(ReadBytes(later).size(), 44u);
}

}  // namespace
