/*
 * Tests for PXLoopPlayer that write 16-bit ramp files into a temporary folder, load them through
 * the player's File property and render them block by block under ClockedRender's clock. Since
 * each ramp sample encodes its frame number, the rendered value shows which file frame played at
 * each output sample. The fixture's Render clears and refills both outlet buffers, so each test
 * reads indices counted from the start of its latest Render call. The tests cover stretching,
 * phase, channel layout, muting at bar lines, clock stops and bad files or bar counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ClockedRender.h"
#include "PXLoopPlayer.h"
#include "TempDir.h"
#include "WaveTestFiles.h"

namespace {

// At 24 ticks per beat, a 96-tick bar is 88200 samples, which is two seconds at 44100 Hz.
constexpr double kSamplesPerTick = 918.75;  // 120 beats per minute
constexpr double kFromShort = 1.0 / 32767.0;  // the sound-file layer reads 16-bit values so

// A file whose frame n is n x 8 (left) and -n x 8 (right, when stereo): the value played tells
// which frame was read.
constexpr double kRampStep = 8.0;
// The step must keep frames × step within 16 bits: for example, 300000 frames × 0.1 gives at most
// 30000.
std::vector<uint8_t> RampFile(uint32_t frames, uint32_t rate, uint16_t channels = 1, double step = kRampStep)
{
    return wavetest::Generated16(channels, rate, frames, [step](uint32_t n, uint16_t c) {
        // Truncation makes a step below 1 repeat each value over 1/step frames, so frames read
        // back only to within 1/step.
        const int v = static_cast<int>(n * step);
        return static_cast<int16_t>(c == 0 ? v : -v);
    });
}

// Each test owns a fresh folder and player, and the clock is reset only where a test sets
// clockPosition.
class LoopPlayerTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder.path() + "/" + name;
        wavetest::WriteBytes(path, bytes);
        return path;
    }
    // Both outlets over the next `samples` samples (whole blocks).
    void Render(size_t samples)
    {
        left.clear();
        right.clear();
        DQFlushToZeroGuard flushToZero;
        // Renders whole blocks, so a request that is not a multiple of DQBlockSize leaves extra
        // samples and back() lies past `samples`.
        while (left.size() < samples) {
            render.graph.Process();
            const float* l = player().OutletBuffer(0).Samples();
            const float* r = player().OutletBuffer(1).Samples();
            left.insert(left.end(), l, l + DQBlockSize);
            right.insert(right.end(), r, r + DQBlockSize);
        }
    }
    // The file frame outlet 0 played at sample i.
    double FrameAt(size_t i, double step = kRampStep) const { return left[i] / (step * kFromShort); }
    // The player is the processor ClockedRender drives, so property changes take effect on the
    // next Process.
    PXLoopPlayer& player() { return *render.processor; }

    TempDir folder;
    ClockedRender<PXLoopPlayer> render;
    std::vector<float> left, right;
};

TEST_F(LoopPlayerTest, StretchedLoopPlaysTheWholeFileOnceEveryLoopWhateverItsLength)
{
    // A short file and one longer than the loop (its ramp at a tenth per frame, so that it fits).
    for (auto [frames, step] : {std::pair{1000u, kRampStep}, std::pair{300000u, 0.1}}) {
        SCOPED_TRACE(frames);
        player().File.Set(Write("ramp" + std::to_string(frames) + ".wav", RampFile(frames, 44100, 1, step)).c_str());
        player().BarCount.Set(2);
        // Rewinding to zero makes each file's loop start at sample 0 of this iteration's render.
        render.graph.clockPosition = 0.0;
        render.Start();
        Render(2 * 176400 + 256);
        const double loop = 2 * 96 * kSamplesPerTick;  // 176400 samples
        // These are file frames per output sample: 1000 / 176400 ≈ 0.0057, and 300000 / 176400 ≈
        // 1.70.
        const double rate = frames / loop;
        // The tolerance allows one output sample of drift plus the ramp's truncation, which is 10
        // frames at step 0.1.
        const double tolerance = 0.02 + rate + 1.0 / step;
        for (size_t i : {0ul, 1000ul, 50000ul, 176000ul}) {
            EXPECT_NEAR(FrameAt(i, step), i * rate, tolerance) << i;
            // One whole loop later the same sample plays, so the file restarts exactly on the loop
            // boundary.
            EXPECT_NEAR(left[i + 176400], left[i], 1e-6) << i;
        }
    }
}

TEST_F(LoopPlayerTest, UnstretchedFilePlaysAtItsOwnRateThenSilenceUntilTheLoopEnds)
{
    player().File.Set(Write("half.wav", RampFile(4000, 22050)).c_str());
    player().Stretch.Set(false);
    render.Start();
    Render(88200 + 512);
    // A 22050 Hz file at 44100 Hz advances half a frame per sample, so its 4000 frames last 8000
    // samples of the 88200-sample bar.
    for (size_t i : {0ul, 10ul, 2001ul, 7998ul}) EXPECT_NEAR(FrameAt(i), i * 0.5, 1e-3) << i;
    for (size_t i = 8000; i < 88200; ++i) ASSERT_EQ(left[i], 0.0f) << i;
    EXPECT_NEAR(FrameAt(88200 + 100), 50.0, 1e-3);  // the next bar starts the file again
}

TEST_F(LoopPlayerTest, PhaseShiftsTheLoopAgainstTheBarGrid)
{
    constexpr double step = 0.125;  // 200000 frames fit the 16 bits
    player().File.Set(Write("ramp.wav", RampFile(200000, 44100, 1, step)).c_str());
    player().Stretch.Set(false);
    player().BarCount.Set(2);
    player().Phase.Set(4);  // one beat, 24 ticks, earlier
    render.Start();
    Render(4096);
    const double beat = 24 * kSamplesPerTick;
    // Phase 4 starts the unstretched ramp 22050 frames in, and the 8-frame tolerance matches step
    // 0.125.
    for (size_t i : {0ul, 100ul, 4000ul}) EXPECT_NEAR(FrameAt(i, step), beat + i, 8.0) << i;

    player().Phase.Set(-4);  // one beat later: the loop's last beat first
    render.graph.clockPosition = 0.0;
    Render(4096);
    // Phase -4 plays the loop's last beat first, so sample 100 reads frame 176400 − 22050 + 100 =
    // 154450.
    EXPECT_NEAR(FrameAt(100, step), 2 * 96 * kSamplesPerTick - beat + 100, 8.0);
}

TEST_F(LoopPlayerTest, StereoFilesPlayOnTwoOutletsAndMonoFilesOnBoth)
{
    player().File.Set(Write("stereo.wav", RampFile(50000, 44100, 2)).c_str());
    player().Stretch.Set(false);
    render.Start();
    Render(1024);
    EXPECT_GT(left[500], 0.01f);
    // The ramp's right channel is the negated left, so this checks that the channels are not
    // swapped or mixed.
    EXPECT_FLOAT_EQ(right[500], -left[500]);

    player().File.Set(Write("mono.wav", RampFile(50000, 44100, 1)).c_str());
    Render(1024);
    EXPECT_GT(left[500], 0.01f);
    EXPECT_EQ(right[500], left[500]);
}

TEST_F(LoopPlayerTest, MuteWaitsForABarStartAndTheClockRulesPlaying)
{
    player().File.Set(Write("dc.wav", wavetest::Generated16(1, 44100, 1000, [](uint32_t, uint16_t) {
                                       return int16_t{16384};
                                   })).c_str());
    render.Start();
    Render(256);
    // A file value of 16384 plays as 16384 / 32767 ≈ 0.5.
    EXPECT_NEAR(left[100], 0.5, 1e-4);

    player().Mute.Set(true);  // in the middle of the first bar
    Render(88200 - 512);
    EXPECT_NEAR(left.back(), 0.5, 1e-4) << "still playing until the bar ends";
    Render(2048);
    EXPECT_EQ(Peak(left), 0.0);
    EXPECT_FALSE(player().IsPlaying());
    player().Mute.Set(false);
    Render(88200 + 512);
    EXPECT_NEAR(left.back(), 0.5, 1e-4);

    render.Stop();
    Render(512);
    EXPECT_EQ(Peak(left), 0.0) << "a stopped clock silences at once";
    render.Start(120.0, 48.0);  // restarting half a bar in
    Render(256);
    // Restarting mid-bar plays at once instead of waiting for the next bar line.
    EXPECT_NEAR(left[0], 0.5, 1e-4);
}

TEST_F(LoopPlayerTest, MissingBrokenOrEmptyFilesAndOddBarCountsStaySilentAndFinite)
{
    render.Start();
    for (const std::string& name : {std::string("nowhere.wav"), Write("broken.wav", {'R', 'I', 'F', 'F', 1, 2}),
                                    Write("empty.wav", RampFile(0, 44100))}) {
        SCOPED_TRACE(name);
        player().File.Set(name.c_str());
        Render(4096);
        EXPECT_EQ(Peak(left), 0.0);
        EXPECT_EQ(Peak(right), 0.0);
    }
    player().File.Set(Write("ramp.wav", RampFile(1000, 44100)).c_str());
    // A zero, a negative or a huge bar count must still render finite samples within ±1.
    for (int32_t bars : {0, -5, 2000000000}) {
        player().BarCount.Set(bars);
        Render(4096);
        EXPECT_TRUE(AllFinite(left));
        EXPECT_LE(Peak(left), 1.0);
    }
    player().BarCount.Set(0);  // plays as one bar
    render.graph.clockPosition = 0.0;
    Render(1024);
    // One bar of 88200 samples spans the 1000 frames, so sample 500 reads frame ≈ 5.67.
    EXPECT_NEAR(FrameAt(500), 500 * 1000 / (96 * kSamplesPerTick), 0.05);
}

}  // namespace
