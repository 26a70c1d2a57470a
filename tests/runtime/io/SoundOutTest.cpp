/*
 * Tests the PXSoundOut recorder, fed by a RampSource through a DQDynSigContext graph. The tests
 * cover append and overwrite recording, keeping buffered frames however a recording ends, never
 * creating or changing a file on open, timed recording, recording synced to the SoundIn, and
 * playing a file in place of the inlets. MakeOut builds a fresh recorder and connects both source
 * outlets to it under the graph lock. Open sets outputFile and calls PropertiesChanged, and Blocks
 * runs graph.Process, which drives the source and the recorder. Files are read back from the data
 * offset GetWaveInfo reports and compared frame by frame with the ramp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "DQDynSigContext.h"
#include "PXIOContraptionPool.h"
#include "PXSoundIn.h"
#include "PXSoundOut.h"
#include "WaveTestFiles.h"

using namespace wavetest;

namespace {

// A stereo source whose frame n is (v(n), -v(n)).
struct RampSource : DQSignalProcessor {
    RampSource() : DQSignalProcessor(nullptr, 0, 2) {}
    // The ramp rises from 0 toward 1 and repeats every 5000 frames, e.g. V(2500) = 0.5, so each
    // recorded frame shows its place in the stream.
    static float V(uint32_t n) { return static_cast<float>(n % 5000) / 5000.0f; }
    void Process() noexcept override
    {
        for (uint32_t i = 0; i < DQBlockSize; ++i, ++n) {
            OutletBuffer(0)[i] = V(n);
            OutletBuffer(1)[i] = -V(n);
        }
    }
    // Frames emitted so far, across blocks; tests set it back to 0 so frame numbers start fresh.
    uint32_t n = 0;
};

// Expected file sample for a ramp value: scaled by 32767 and truncated toward zero, e.g. 0.5 gives
// 16383.
int16_t Recorded(float v) { return static_cast<int16_t>(v * 32767.0f); }

class SoundOutTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        MakeOut();
    }
    void MakeOut()
    {
        out = std::make_unique<PXSoundOut>();
        std::lock_guard guard(graph.GetLock());
        source.SetContext(&graph);
        out->SetContext(&graph);
        graph.Connect(&source, 0, out.get(), 0);
        graph.Connect(&source, 1, out.get(), 1);
    }
    void TearDown() override
    {
        out.reset();
        // Deleting the pool singleton drops the SoundIn the sync test acquires, so the next test
        // starts with none lent.
        PXIOContraptionPool::DeleteInstance();
        TempDirTest::TearDown();
    }
    void Open(const std::string& path)
    {
        out->outputFile.Set(path.c_str());
        out->PropertiesChanged();
    }
    void Blocks(int n)
    {
        for (int i = 0; i < n; ++i) graph.Process();
    }
    // The file's frames as read back.
    static std::vector<int16_t> FileSamples(const std::string& path)
    {
        WaveFileStats stats;
        GetWaveInfo(path.c_str(), stats);
        EXPECT_TRUE(stats.valid);
        const auto bytes = ReadBytes(path);
        // Two samples per frame, as the recorder's files are stereo.
        std::vector<int16_t> s(stats.frameCount * 2);
        std::memcpy(s.data(), bytes.data() + stats.dataOffset, s.size() * 2);
        return s;
    }
    // Whether `samples` from frame `from` on hold the source's frames `first`, `first + 1`, ...
    static void ExpectSourceFrames(const std::vector<int16_t>& samples, size_t from, uint32_t first, uint32_t count)
    {
        // Fails at once if the file holds fewer than from + count frames, so the loop never reads
        // past the end.
        ASSERT_GE(samples.size(), 2 * (from + count));
        for (uint32_t k = 0; k < count; ++k) {
            ASSERT_EQ(samples[2 * (from + k)], Recorded(RampSource::V(first + k))) << k;
            ASSERT_EQ(samples[2 * (from + k) + 1], Recorded(-RampSource::V(first + k))) << k;
        }
    }

    DQDynSigContext graph;
    RampSource source;
    std::unique_ptr<PXSoundOut> out;
};

TEST_F(SoundOutTest, RecordingAppendsOrOverwrites)
{
    const auto existing = Generated16(2, 44100, 1000, [](uint32_t, uint16_t) { return int16_t{77}; });
    // Mode 0 keeps the existing 1000 frames of 77 and appends after them; mode 1 overwrites from
    // the start.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const std::string path = Write("rec.wav", existing);
        source.n = 0;
        Open(path);
        ASSERT_EQ(out->GetState(), PXSoundOut::Idle);
        out->fileMode.Set(mode);
        out->action.Set(PXSoundOut::Record);
        Blocks(100);  // 25600 frames: one full buffer written, the rest still buffered
        EXPECT_EQ(out->GetState(), PXSoundOut::Recording);
        out->action.Set(PXSoundOut::Stop);
        // The block after Stop adds no frames: the file holds exactly the 25600 recorded ones
        // after any kept frames.
        Blocks(1);
        EXPECT_EQ(out->GetState(), PXSoundOut::Idle);
        const auto samples = FileSamples(path);
        const size_t kept = mode == 0 ? 1000 : 0;
        ASSERT_EQ(samples.size(), 2 * (kept + 25600));
        if (kept) {
            EXPECT_EQ(samples[2 * 999], 77);
        }
        ExpectSourceFrames(samples, kept, 0, 25600);
    }
}

TEST_F(SoundOutTest, NoBufferedFrameIsLostWhateverEndsTheRecording)
{
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    // Each case ends a 10-block recording a different way; only stop and play need a block to take
    // effect.
    const Case cases[] = {
        {"stop", [this] { out->action.Set(PXSoundOut::Stop); Blocks(1); }},
        {"play", [this] { out->action.Set(PXSoundOut::Play); Blocks(1); }},
        {"another file", [this] { Open(Path("other.wav")); }},
        {"file closed", [this] { Open(""); }},
        {"defaults restored", [this] { out->ResetToDefaults(); }},
        {"processor destroyed", [this] { out.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the recorder when an earlier case has destroyed it.
        if (!out) MakeOut();
        const std::string path = Path("keep.wav");
        // Removed first, so the length check counts only this case's recording.
        std::filesystem::remove(path);
        source.n = 0;
        Open(path);
        out->action.Set(PXSoundOut::Record);
        Blocks(10);  // 2560 frames, all still in the buffer
        c.end();
        const auto samples = FileSamples(path);
        ASSERT_EQ(samples.size(), 2u * 2560);
        ExpectSourceFrames(samples, 0, 0, 2560);
    }
}

TEST_F(SoundOutTest, OpeningAFileNeverCreatesOrChangesIt)
{
    // A document that was saved while recording: the file is missing and "Action" is 2.
    const std::string missing = Path("later.wav");
    out->action.Set(PXSoundOut::Record);
    Open(missing);
    // Opening with Record already set does not start recording: the recorder stays Idle and, after
    // three blocks, has set Action back to Stop.
    EXPECT_EQ(out->GetState(), PXSoundOut::Idle);
    Blocks(3);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(out->action.Get(), PXSoundOut::Stop);
    out->action.Set(PXSoundOut::Record);
    Blocks(1);
    out->action.Set(PXSoundOut::Stop);
    Blocks(1);
    // The one recorded block created the file with 256 frames.
    EXPECT_EQ(FileSamples(missing).size(), 2u * 256);

    // Files the recorder cannot use leave it without a file, and untouched.
    const auto mono = Generated16(1, 44100, 10, [](uint32_t, uint16_t) { return int16_t{5}; });
    const std::string monoPath = Write("mono.wav", mono);
    Open(monoPath);
    EXPECT_EQ(out->GetState(), PXSoundOut::NoFile);
    // The mono file is refused and its bytes are unchanged.
    EXPECT_EQ(ReadBytes(monoPath), mono);
    Open(Path("no/such/dir.wav"));
    EXPECT_EQ(out->GetState(), PXSoundOut::NoFile);
    out->action.Set(PXSoundOut::Record);
    Blocks(1);
    EXPECT_EQ(out->GetState(), PXSoundOut::NoFile);
}

TEST_F(SoundOutTest, TimedRecordingStopsAfterItsDuration)
{
    struct Case {
        int seconds;
        size_t frames;
    };
    // One second at 44100 Hz ends after 173 blocks (44100 / 256 ≈ 172.3, rounded up to a whole
    // block); a zero duration still records one block.
    for (const Case c : {Case{1, 173 * 256}, Case{0, 256}}) {
        SCOPED_TRACE(c.seconds);
        const std::string path = Path("timed" + std::to_string(c.seconds) + ".wav");
        Open(path);
        out->fileMode.Set(1);
        out->punchMode.Set(2);
        out->recordDuration.Set(c.seconds);
        out->action.Set(PXSoundOut::Record);
        Blocks(200);
        EXPECT_EQ(out->GetState(), PXSoundOut::Idle);
        EXPECT_EQ(out->action.Get(), PXSoundOut::Stop);
        EXPECT_EQ(FileSamples(path).size(), 2 * c.frames);
    }
}

TEST_F(SoundOutTest, SoundInSyncRecordsWhileTheSoundInPlays)
{
    PXSoundIn* soundIn = PXIOContraptionPool::Instance().AcquireSoundIn();
    ASSERT_NE(soundIn, nullptr);
    const std::string path = Path("punch.wav");
    Open(path);
    // Punch mode 1 makes the recorder wait until the pooled SoundIn is active.
    out->punchMode.Set(1);
    out->action.Set(PXSoundOut::Record);
    Blocks(3);
    EXPECT_EQ(out->GetState(), PXSoundOut::WaitingForSoundIn);
    soundIn->active.Set(true);
    // Recording starts in the block where active is set; blocks 0..2 were spent waiting, so the
    // first frame recorded is 3 × 256 = 768.
    Blocks(4);  // frames 768 .. 1791
    EXPECT_EQ(out->GetState(), PXSoundOut::Recording);
    soundIn->active.Set(false);
    Blocks(1);  // this block is recorded, then the recorder stops
    EXPECT_EQ(out->GetState(), PXSoundOut::Idle);
    const auto samples = FileSamples(path);
    // Four active blocks plus the block in which the SoundIn stopped: 5 × 256 frames from 768.
    ASSERT_EQ(samples.size(), 2u * 5 * 256);
    ExpectSourceFrames(samples, 0, 768, 5 * 256);

    // Pressing record while the SoundIn plays records at once.
    soundIn->active.Set(true);
    out->action.Set(PXSoundOut::Record);
    Blocks(1);
    EXPECT_EQ(out->GetState(), PXSoundOut::Recording);
}

TEST_F(SoundOutTest, PlaybackReplacesTheInletsUntilTheFileEnds)
{
    const std::string path = Write("play.wav", Generated16(2, 44100, 1000, [](uint32_t n, uint16_t c) {
                                       return static_cast<int16_t>(c ? -static_cast<int>(n) : static_cast<int>(n));
                                   }));
    Open(path);
    // The length is in milliseconds: 1000 frames at 44.1 frames per ms is about 22.68.
    EXPECT_NEAR(out->length.Get(), 1000 / 44.1, 1e-9);
    out->action.Set(PXSoundOut::Play);
    const DQSignal *left = nullptr, *right = nullptr;
    std::vector<float> heard;
    for (int b = 0; b < 6; ++b) {
        graph.Process();
        out->GetOutputBuffers(left, right);
        if (b < 4) {
            // The fourth block plays frames 768 .. 999, then silence, and the recorder stops: the
            // device still hears that block, so no frame of the file is lost.
            EXPECT_EQ(out->GetState(), b < 3 ? PXSoundOut::Playing : PXSoundOut::Idle) << b;
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                // Block b covers frames b*256 .. b*256+255; the file ends at frame 1000, so block
                // 3 holds file frames and then zeros.
                const uint32_t n = b * 256 + i;
                const float want = n < 1000 ? n / 32768.0f : 0.0f;
                ASSERT_EQ((*left)[i], want) << n;
                ASSERT_EQ((*right)[i], -want) << n;
            }
        } else {
            // After the file: the inlets again.
            EXPECT_EQ(out->GetState(), PXSoundOut::Idle) << b;
            // Sample 5 of block b is source frame b*256+5, since the ramp has advanced every block
            // since n was set to 0.
            EXPECT_EQ((*left)[5], RampSource::V(b * 256 + 5));
        }
    }
    // Stopping playback gives the device the inlets from that block on.
    out->action.Set(PXSoundOut::Play);
    graph.Process();
    out->GetOutputBuffers(left, right);
    EXPECT_EQ((*left)[3], 3 / 32768.0f);
    out->action.Set(PXSoundOut::Stop);
    graph.Process();
    out->GetOutputBuffers(left, right);
    EXPECT_EQ(out->GetState(), PXSoundOut::Idle);
    // source.n - 256 + 3 is frame 3 of the block just processed, so the recorder is passing its
    // inlets through again.
    EXPECT_EQ((*left)[3], RampSource::V(source.n - 256 + 3));
}

}  // namespace
