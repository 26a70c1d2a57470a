// The granular sampler: the grain's envelope and reads, the onsets the scheduler gives, the file
// rules, and renders at settings no control offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "ClockedRender.h"
#include "GrainPanTable.h"
#include "NoiseGenerator.h"
#include "PXBubbleGrain.h"
#include "PXVaziraDezavu.h"
#include "TempDir.h"
#include "WaveTestFiles.h"

namespace {

constexpr int16_t kFullScale = 32767;  // read as 1.0

// ---- the grain alone ------------------------------------------------------------------------------

// One grain over a sample the test owns, exactly as long as its frames and guard point, so that
// AddressSanitizer sees any read outside it.
struct GrainBench {
    std::vector<float> data;  // frames, then the guard point
    PXBubbleGrain grain;
    DQSignal left, right, scratchLeft, scratchRight;

    explicit GrainBench(std::vector<float> frames) : data(std::move(frames)) { data.push_back(data.front()); }
    PXBubbleGrain::Sample Sample() const
    {
        return {data.data(), data.data(), static_cast<int32_t>(data.size() - 1), false};
    }
    bool Run()
    {
        left.Fill(0.0f);
        right.Fill(0.0f);
        return grain.Process(left, right, scratchLeft, scratchRight);
    }
};

TEST(BubbleGrain, SegmentsOfOneSampleEachStillPassThroughEveryState)
{
    GrainBench b(std::vector<float>(100, 1.0f));
    PXBubbleGrain::Draws d;
    d.amplitude = 1.0;
    d.samples = 3.0;
    d.attDecRatio = 0.34;  // sustain trunc(1.02) = 1, attack trunc(2 x 0.5) = 1, decay 1
    d.skew = 0.5;
    d.pan = 0.5;
    b.grain.Setup(b.Sample(), d, 10);
    EXPECT_EQ(b.grain.AttackLeft(), 1u);
    EXPECT_EQ(b.grain.SustainLeft(), 1u);
    EXPECT_EQ(b.grain.DecayLeft(), 1u);
    EXPECT_FALSE(b.Run()) << "finished within its block";
    EXPECT_EQ(b.grain.GetState(), PXBubbleGrain::Finished);
    // Gain 0.5 a side; the attack's one sample ends the half turn at 2.0, the decay's at 0.
    EXPECT_EQ(b.left[9], 0.0f);
    EXPECT_NEAR(b.left[10], 1.0, 1e-6);
    EXPECT_FLOAT_EQ(b.left[11], 1.0f);
    EXPECT_NEAR(b.left[12], 0.0, 1e-6);
    EXPECT_EQ(b.left[13], 0.0f);
    EXPECT_EQ(b.right[11], b.left[11]);

    // A duration of nothing still gets one sample of attack and one of decay.
    d.samples = 0.0;
    b.grain.Setup(b.Sample(), d, 0);
    EXPECT_EQ(b.grain.AttackLeft(), 1u);
    EXPECT_EQ(b.grain.SustainLeft(), 0u);
    EXPECT_EQ(b.grain.DecayLeft(), 1u);
    EXPECT_FALSE(b.Run());
}

TEST(BubbleGrain, WaitsOutWholeBlocksUntilItsOnset)
{
    GrainBench b(std::vector<float>(2000, 1.0f));
    PXBubbleGrain::Draws d;
    d.amplitude = 1.0;
    d.samples = 400.0;
    b.grain.Setup(b.Sample(), d, 2 * DQBlockSize + 5);
    EXPECT_TRUE(b.Run());
    EXPECT_TRUE(b.Run());
    EXPECT_EQ(std::count(b.left.Samples(), b.left.Samples() + DQBlockSize, 0.0f), DQBlockSize);
    EXPECT_TRUE(b.Run());
    EXPECT_EQ(b.left[4], 0.0f);
    EXPECT_GT(b.left[5], 0.0f) << "starts at its onset in the third block";
}

TEST(BubbleGrain, ReadsOnlyInsideTheDataWhateverItsStartAndRate)
{
    // Frame n holds n + 1, so any value played tells where it was read.
    std::vector<float> ramp(64);
    for (size_t n = 0; n < ramp.size(); ++n) ramp[n] = static_cast<float>(n + 1);
    struct Case {
        double start, rate;
        int sounding;  // samples of the block with a source (the envelope aside)
    } cases[] = {
        {0.0, 1.0, 64},
        {64.0 - 1e-12, 1.0, 1},  // a hair below the last frame: one read, never past the guard
        {63.0, 0.25, 4},
        {64.0, 1.0, 0},          // at the end: silence
        {-0.5, 1.0, 0},          // before the data (a negative skip): silence
        {-100.0, -1.0, 0},
        {10.0, -1.0, 11},        // backwards from frame 10 to frame 0, then silence
        {5.0, 0.0, 256},         // a rate of 0 holds one frame
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0},
        {3.0, std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " at rate " << c.rate);
        GrainBench b(ramp);
        PXBubbleGrain::Draws d;
        d.amplitude = 1.0;
        d.samples = 1000.0;
        d.attDecRatio = 0.9;
        d.skew = 0.001;  // attack of a sample, then the sustain's flat 2.0
        d.start = c.start;
        d.rate = c.rate;
        b.grain.Setup(b.Sample(), d, 0);
        b.Run();
        int sounding = 0;
        for (uint32_t i = 0; i < DQBlockSize; ++i) {
            ASSERT_TRUE(std::isfinite(b.left[i]));
            const double frame = b.left[i];  // gain 0.5 x envelope 2.0 = the value read
            EXPECT_LE(frame, 64.0 + 1e-3) << i;
            if (b.left[i] != 0.0f) ++sounding;
        }
        EXPECT_EQ(sounding, c.sounding);
    }
}

// ---- the processor ---------------------------------------------------------------------------------

class VaziraDezavuTest : public testing::Test {
protected:
    // Every generator of a processor made in this fixture starts from the same seed.
    struct FixedSeed {
        FixedSeed() { NoiseGenerator::SeedClock = [] { return std::time_t{4242}; }; }
        ~FixedSeed() { NoiseGenerator::SeedClock = saved; }
        std::time_t (*saved)() = NoiseGenerator::SeedClock;
    };

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder.path() + "/" + name;
        wavetest::WriteBytes(path, bytes);
        return path;
    }
    std::string DcFile(uint32_t frames = 44100, uint16_t channels = 1, uint32_t rate = 44100)
    {
        return Write("dc" + std::to_string(channels) + "-" + std::to_string(rate) + "-" + std::to_string(frames) + ".wav",
                     wavetest::Generated16(channels, rate, frames, [](uint32_t, uint16_t) { return kFullScale; }));
    }
    // Both outlets over the next `blocks` blocks; `each` runs after every block.
    template <class Each>
    void Render(size_t blocks, Each each)
    {
        left.clear();
        right.clear();
        DQFlushToZeroGuard flushToZero;
        for (size_t b = 0; b < blocks; ++b) {
            render.graph.Process();
            const float* l = granulator().OutletBuffer(0).Samples();
            const float* r = granulator().OutletBuffer(1).Samples();
            left.insert(left.end(), l, l + DQBlockSize);
            right.insert(right.end(), r, r + DQBlockSize);
            each();
        }
    }
    void Render(size_t blocks)
    {
        Render(blocks, [] {});
    }
    PXVaziraDezavu& granulator() { return *render.processor; }

    static double PeakOf(const std::vector<float>& x)
    {
        double p = 0.0;
        for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
        return p;
    }
    static bool AllFinite(const std::vector<float>& x)
    {
        return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
    }

    FixedSeed seed;
    TempDir folder;
    ClockedRender<PXVaziraDezavu> render;
    std::vector<float> left, right;
};

TEST_F(VaziraDezavuTest, ACentredGrainOnFullScaleDCPeaksAtOneAndAHalf)
{
    granulator().File.Set(DcFile().c_str());
    granulator().Panning.Set({0.5f, 0.5f});
    granulator().MaxGrains.Set(1);  // grains never overlap
    Render(1000);
    ASSERT_GT(granulator().OnsetCount(), 20u);
    // Amplitude 1 x shape gain 1.5, half of it on each side (the pan curve's 1.0 in the middle),
    // under an envelope whose sustain is 2.0.
    EXPECT_NEAR(PeakOf(left), 1.5, 1e-4);
    EXPECT_NEAR(PeakOf(right), 1.5, 1e-4);
    EXPECT_EQ(left, right);
}

TEST_F(VaziraDezavuTest, PanningIsNotClampedAndAMonoFileIsPlacedByThePanGainsAlone)
{
    granulator().File.Set(DcFile().c_str());
    granulator().MaxGrains.Set(1);
    struct Case {
        float pan;
        double left, right;  // peak on each side
    } cases[] = {
        {0.0f, 0.75 * 2.0, 0.0},  // hard left: the right side is silent, not 1 % on
        {1.0f, 0.0, 1.5},
        {0.75f, 1.5 * GrainPanTable::Instance().Lookup(0.75), 1.5 * GrainPanTable::Instance().Lookup(0.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        granulator().Panning.Set({c.pan, c.pan});
        granulator().Reset();  // no grain of the last case sounds on
        Render(600);
        EXPECT_NEAR(PeakOf(left), c.left, 1e-3);
        EXPECT_NEAR(PeakOf(right), c.right, 1e-3);
    }
}

TEST_F(VaziraDezavuTest, OnsetsAtDensityTenFollowTheStepsNotTheUncappedExponential)
{
    // The onset intervals are exponential with a mean of 0.1 s, but at every block start a wait
    // longer than twice the mean is cut to 8820 samples. The longest interval is therefore 8820
    // samples plus the rest of the onset's block, at most 9076 samples (0.206 s), not
    // -ln(1e-05) / 10 = 1.15 s; and the mean interval is 0.1 x (1 - exp(-T / 4410)) s averaged over
    // that cap T: 3830 samples, 11.51 onsets a second (the steps run for 20000 s give 11.52; any
    // 1000 s of them lie within about 0.1 of it).
    granulator().File.Set(DcFile().c_str());
    const size_t blocks = 172266;  // 1000 s
    DQFlushToZeroGuard flushToZero;
    render.graph.Process();
    uint64_t last = granulator().OnsetCount();
    size_t lastBlock = 0, longestGap = 0, gapsAtTheCap = 0;
    for (size_t block = 1; block < blocks; ++block) {
        render.graph.Process();
        const uint64_t now = granulator().OnsetCount();
        if (now != last) {
            const size_t gap = block - lastBlock;
            longestGap = std::max(longestGap, gap);
            if (gap >= 34) ++gapsAtTheCap;
            lastBlock = block;
            last = now;
        }
    }
    const double seconds = blocks * DQBlockSize / DQSampleRate;
    const double rate = granulator().OnsetCount() / seconds;
    EXPECT_NEAR(rate, 11.51, 0.25);
    // In blocks: a gap of 9076 samples spans at most 36 block starts.
    EXPECT_LE(longestGap, 36u);
    EXPECT_GT(gapsAtTheCap, 100u) << "the cap is reached often (about one interval in eight)";
}

TEST_F(VaziraDezavuTest, TheOnsetsOfADenseStreamArePulledOntoTheClockGrid)
{
    granulator().File.Set(DcFile().c_str());
    granulator().Density.Set(50.0);
    granulator().QuantizeAmount.Set(1.0);
    granulator().QuantizeClocks.Set(24);  // a beat: 22050 samples at 120 bpm
    granulator().GrainDuration.Set({5.0f, 5.0f});
    granulator().AttDecRatio.Set({0.9f, 0.9f});
    render.Start(120.0);
    Render(862);  // five seconds
    int starts = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        if (left[i] != 0.0f && left[i - 1] == 0.0f) {
            ++starts;
            const double beats = i / 22050.0;
            EXPECT_NEAR(beats, std::round(beats), 2.0 / 22050.0) << i;
        }
    }
    EXPECT_GE(starts, 8);
}

TEST_F(VaziraDezavuTest, MaxGrainsLimitsTheVoicesAndAboveThePoolIsThePool)
{
    granulator().File.Set(DcFile().c_str());
    granulator().Density.Set(2000.0);
    granulator().GrainDuration.Set({500.0f, 500.0f});
    for (int32_t most : {3, 20, 1000, -5}) {
        SCOPED_TRACE(most);
        granulator().MaxGrains.Set(most);
        int32_t peak = 0;
        Render(200, [&] { peak = std::max(peak, granulator().ActiveGrains()); });
        EXPECT_EQ(peak, std::clamp(most, 0, PXVaziraDezavu::kGrainCount));
        EXPECT_TRUE(AllFinite(left));
        granulator().Reset();
        EXPECT_EQ(granulator().ActiveGrains(), 0);
        EXPECT_EQ(granulator().SamplesToNextOnset(), 0u);
    }
}

TEST_F(VaziraDezavuTest, AMinuteAtExtremeSettingsStaysBoundedAndFinite)
{
    granulator().File.Set(Write("stereo.wav", wavetest::Generated16(2, 96000, 96000 * 16, [](uint32_t n, uint16_t c) {
                                    return static_cast<int16_t>(c ? kFullScale : ((n & 1) ? kFullScale : -kFullScale));
                                })).c_str());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        double density;
        int32_t maxGrains;
        DQRange amplitude, pan, inskip, pitch, duration, attDec, skew;
    } cases[] = {
        {"the controls' limits", 2000.0, 20, {1, 1}, {0, 1}, {0, 15000}, {0.25f, 4}, {500, 500}, {0, 0.9f}, {0.05f, 0.95f}},
        {"a damaged document", -3.0, 1000, {-1, 5}, {-2, 3}, {-5000, 1e9f}, {-4, 100}, {-10, 1e7f}, {-1, 3}, {-1, 2}},
        {"not numbers", nan, 20, {fnan, fnan}, {fnan, inf}, {fnan, -inf}, {fnan, inf}, {fnan, inf}, {fnan, -inf}, {inf, fnan}},
        {"no density", 0.0, 20, {1, 1}, {0, 1}, {0, 100}, {1, 1}, {5, 5}, {0.5f, 0.5f}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PXVaziraDezavu& g = granulator();
        g.Density.Set(c.density);
        g.MaxGrains.Set(c.maxGrains);
        g.Amplitude.Set(c.amplitude);
        g.Panning.Set(c.pan);
        g.Inskip.Set(c.inskip);
        g.PitchScaler.Set(c.pitch);
        g.GrainDuration.Set(c.duration);
        g.AttDecRatio.Set(c.attDec);
        g.GrainSkew.Set(c.skew);
        double peak = 0.0;
        bool finite = true;
        Render(10336, [&] {  // a minute
            for (int side = 0; side < 2; ++side) {
                const DQSignal& s = g.OutletBuffer(side);
                for (uint32_t i = 0; i < DQBlockSize; ++i) {
                    finite = finite && std::isfinite(s[i]);
                    peak = std::max(peak, static_cast<double>(std::fabs(s[i])));
                }
            }
        });
        EXPECT_TRUE(finite);
        EXPECT_LT(peak, 250.0);  // 20 grains x amplitude 5 x shape gain 2 x pan 0.5 x 1.21 x envelope 2
        left.clear();
        right.clear();
    }
}

TEST_F(VaziraDezavuTest, TheFileIsCutAfterFifteenAndAHalfSecondsAtItsOwnRate)
{
    struct Case {
        uint32_t rate, frames, held;
    } cases[] = {
        {44100, 44100 * 16, 683550},
        {22050, 22050 * 16, 341775},
        {44100, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        granulator().File.Set(DcFile(c.frames, 1, c.rate).c_str());
        Render(1);
        EXPECT_EQ(granulator().GetSample().FrameCount(), c.held);
        EXPECT_DOUBLE_EQ(granulator().GetSample().Rate(), c.rate / 44100.0);
    }
}

TEST_F(VaziraDezavuTest, FilesOfMoreThanTwoChannelsAreMixedToOne)
{
    granulator().File.Set(Write("three.wav", wavetest::Generated16(3, 44100, 44100, [](uint32_t, uint16_t c) {
                                    return static_cast<int16_t>(c == 0 ? 30000 : c == 1 ? 0 : -15000);
                                })).c_str());
    granulator().Panning.Set({0.5f, 0.5f});
    granulator().MaxGrains.Set(1);
    Render(600);
    EXPECT_FALSE(granulator().GetSample().IsStereo());
    EXPECT_NEAR(PeakOf(left), 1.5 * (15000.0 / 3.0) / 32767.0, 2e-3);
    EXPECT_EQ(left, right);
}

TEST_F(VaziraDezavuTest, AStereoFilePlaysEachChannelOnItsSide)
{
    granulator().File.Set(Write("lr.wav", wavetest::Generated16(2, 44100, 44100, [](uint32_t, uint16_t c) {
                                    return static_cast<int16_t>(c == 0 ? kFullScale : 16384);
                                })).c_str());
    granulator().Panning.Set({0.5f, 0.5f});
    granulator().MaxGrains.Set(1);
    Render(600);
    EXPECT_TRUE(granulator().GetSample().IsStereo());
    EXPECT_NEAR(PeakOf(left), 1.5, 1e-3);
    EXPECT_NEAR(PeakOf(right), 1.5 * 16384.0 / 32767.0, 1e-3);
}

TEST_F(VaziraDezavuTest, AStartBeyondTheFileGivesSilentGrains)
{
    granulator().File.Set(DcFile(22050).c_str());
    granulator().Inskip.Set({600.0f, 1000.0f});
    Render(400);
    EXPECT_GT(granulator().OnsetCount(), 10u);
    EXPECT_EQ(PeakOf(left), 0.0);
}

TEST_F(VaziraDezavuTest, WithoutAFileNothingRunsAndBadFilesLeaveSilence)
{
    Render(50);
    EXPECT_EQ(granulator().OnsetCount(), 0u);
    EXPECT_EQ(PeakOf(left), 0.0);

    granulator().File.Set(DcFile().c_str());
    Render(400);
    ASSERT_GT(granulator().OnsetCount(), 0u);

    // A missing file, a truncated one, one that is no WAVE at all, a directory, an empty name.
    wavetest::Spec truncated;
    truncated.channels = 1;
    truncated.data = wavetest::Samples16(std::vector<int16_t>(1000, kFullScale));
    truncated.dataSizeField = 1 << 30;
    std::vector<uint8_t> bytes = wavetest::Build(truncated);
    const std::string names[] = {folder.path() + "/missing.wav", Write("noise.wav", {'n', 'o', 'p', 'e'}),
                                 folder.path(), ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        granulator().File.Set(name.c_str());
        const uint32_t wait = granulator().SamplesToNextOnset();
        const uint64_t onsets = granulator().OnsetCount();
        Render(400);
        EXPECT_EQ(PeakOf(left), 0.0);
        EXPECT_EQ(granulator().ActiveGrains(), 0);
        EXPECT_EQ(granulator().OnsetCount(), onsets);
        EXPECT_EQ(granulator().SamplesToNextOnset(), wait) << "the wait keeps its value";
    }

    // A file whose data ends before its header says plays what it holds.
    granulator().File.Set(Write("truncated.wav", bytes).c_str());
    Render(400);
    EXPECT_TRUE(AllFinite(left));
    EXPECT_LE(granulator().GetSample().FrameCount(), 1000u);

    // A missing file that appears later is picked up.
    const std::string later = folder.path() + "/later.wav";
    granulator().File.Set(later.c_str());
    Render(4);
    EXPECT_EQ(granulator().GetSample().FrameCount(), 0u);
    wavetest::WriteBytes(later, wavetest::Generated16(1, 44100, 4410, [](uint32_t, uint16_t) { return kFullScale; }));
    Render(PXSampleFile::kRetryBlocks + 400);
    EXPECT_EQ(granulator().GetSample().FrameCount(), 4410u);
    EXPECT_GT(PeakOf(left), 1.0);
}

}  // namespace
