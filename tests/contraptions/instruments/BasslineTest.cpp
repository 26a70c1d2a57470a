/*
 * Tests PXBassline: silence until the volume is raised, pitch from its note table, envelope timing
 * on the step grid, ties that glide, mute latching, release when the clock stops, filter state
 * bounding against NaN and huge input, absurd knob values, and the exponential envelope segment
 * under flush-to-zero. Most tests run the voice in a ClockedRender and judge the rendered samples
 * with Peak, ToneLevel and OnsetAfter. A few call static members or nested types directly, with no
 * graph at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ClockedRender.h"
#include "DQFlushToZeroGuard.h"
#include "PXBassline.h"

namespace {

// Step s starts at sample s times this, truncated: step 3 starts at 16537.
constexpr double kSamplesPerStep = 5512.5;  // 6 ticks at 120 bpm

class BasslineTest : public testing::Test {
protected:
    PXBassline& bass() { return *render.processor; }
    void SetAllNotes(int8_t note)
    {
        const int8_t notes[8] = {note, note, note, note, note, note, note, note};
        bass().Notes_0.SetChars(notes);
        bass().Notes_1.SetChars(notes);
    }

    ClockedRender<PXBassline> render;
};

// The strongest frequency between lo and hi Hz, in steps of `step` Hz.
double StrongestFrequency(const std::vector<float>& x, double lo, double hi, double step)
{
    // A plain scan that probes ToneLevel at each frequency; because the test is strictly greater,
    // a tie keeps the lower frequency. From 60 to 70 Hz in 0.005 Hz steps that is about 2000
    // probes.
    double best = lo, level = -1.0;
    for (double f = lo; f <= hi; f += step) {
        const double l = ToneLevel(x, f);
        if (l > level) {
            level = l;
            best = f;
        }
    }
    return best;
}

TEST_F(BasslineTest, NewBasslineIsSilentUntilVolumeIsRaised)
{
    render.Start();
    EXPECT_LT(Peak(render.Render(44100)), 1e-6);
    bass().Volume.Set(1.0);
    EXPECT_GT(Peak(render.Render(44100)), 0.05);
}

TEST_F(BasslineTest, Note36SoundsAt65Hz)
{
    bass().Volume.Set(1.0);
    bass().Ties.Set(0xffff);  // every step held into the next: one long note
    bass().Waveform.Set(1);
    render.Start();
    // Discards the first 8192 samples so the attack is over before the pitch is measured.
    render.Render(8192);
    const std::vector<float> out = render.Render(2 * 44100);
    EXPECT_NEAR(bass().GetCurrentFrequency(), 65.406, 0.001);
    // Two seconds of sound resolve the 0.005 Hz probes; 65.406 Hz is note 36 in the table.
    EXPECT_NEAR(StrongestFrequency(out, 60.0, 70.0, 0.005), 65.406, 0.02);
}

TEST_F(BasslineTest, NotesStartOnTheStepGridAndReleaseToSilenceHalfAStepLater)
{
    bass().Volume.Set(1.0);
    render.Start();
    // Eight steps of 5513 samples, 44104 in all.
    const std::vector<float> out = render.Render(8 * 5513);
    // Step 0 sounds from the very first samples.
    EXPECT_GT(Peak(std::vector<float>(out.begin(), out.begin() + 200)), 1e-3);
    for (int s = 0; s < 7; ++s) {
        const size_t on = static_cast<size_t>(s * kSamplesPerStep);
        // The untied step releases at its tick 3 (2756 samples) over 700 samples.
        EXPECT_GT(Peak(std::vector<float>(out.begin() + on, out.begin() + on + 2700)), 0.05) << s;
        // The release from about sample 2756 lasts 700 samples and ends near 3456, so from 3460 to
        // the next step the voice must be silent.
        EXPECT_LT(Peak(std::vector<float>(out.begin() + on + 3460, out.begin() + on + 5500)), 1e-5) << s;
        if (s > 0) {
            // Searching from 1000 samples before each later step, the onset must land within 3
            // samples of the step's start.
            EXPECT_NEAR(OnsetAfter(out, on - 1000, 1e-5f), static_cast<long>(on), 3) << s;
        }
    }
}

TEST_F(BasslineTest, ATieGlidesToTheNextNoteWithoutRestartingTheEnvelopes)
{
    bass().Volume.Set(1.0);
    // Step 1's note 48 is 130.813 Hz, an octave above note 36.
    int8_t notes[8] = {36, 48, 36, 36, 36, 36, 36, 36};
    bass().Notes_0.SetChars(notes);
    bass().Ties.Set(0b1);  // step 0 held into step 1
    render.Start();
    render.Render(5376);  // 21 blocks: up to sample 5376, step 1 starts at 5512
    EXPECT_NEAR(bass().GetCurrentFrequency(), 65.406, 0.01);
    render.Render(256);  // the block with step 1's first tick
    EXPECT_TRUE(bass().GetRamp().IsOn());
    EXPECT_EQ(bass().GetRamp().samplesLeft, 0);  // no new attack
    const double gliding = bass().GetCurrentFrequency();
    // Partway through the glide: above note 36 and still well below note 48.
    EXPECT_GT(gliding, 65.5);
    EXPECT_LT(gliding, 125.0);
    render.Render(2048);
    EXPECT_GT(bass().GetCurrentFrequency(), gliding);
    // After another 2048 samples the pitch has risen further but has not reached note 48 yet.
    EXPECT_LT(bass().GetCurrentFrequency(), 130.813);
}

TEST_F(BasslineTest, EqualUntiedNotesRetriggerWithoutGlide)
{
    bass().Volume.Set(1.0);
    int8_t notes[8] = {36, 48, 36, 48, 36, 48, 36, 48};
    bass().Notes_0.SetChars(notes);
    render.Start();
    // 22 blocks, 5632 samples, ending past step 1's start at 5512.
    render.Render(5632);  // into step 1
    EXPECT_NEAR(bass().GetCurrentFrequency(), 130.813, 0.01);  // the pitch jumped
    // The envelope is back at full level, so the untied note restarted it.
    EXPECT_GT(bass().GetRamp().level, 0.99);
}

TEST_F(BasslineTest, StoppedClockReleasesToSilenceWithin700Samples)
{
    bass().Volume.Set(1.0);
    bass().Ties.Set(0xffff);
    render.Start();
    EXPECT_GT(Peak(render.Render(8192)), 0.05);
    render.Stop();
    const std::vector<float> out = render.Render(44100);
    // After the first 700 samples everything must be silent and the ramp off.
    EXPECT_LT(Peak(std::vector<float>(out.begin() + 700, out.end())), 1e-6);
    EXPECT_FALSE(bass().GetRamp().IsOn());
}

TEST(BasslineFilterBound, KeepsValuesInsideAndSendsEdgesNaNAndInfinitiesToTheirBounds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double justBelowOne = std::nextafter(1.0, 0.0);
    const struct {
        double in, out;
    } cases[] = {{0.25, 0.25},   {-0.25, -0.25}, {justBelowOne, justBelowOne}, {-justBelowOne, -justBelowOne},
                 {1.0, 1.0},     {-1.0, -1.0},   {1.5, 1.0},                   {-1.5, -1.0},
                 {inf, 1.0},     {-inf, -1.0},   {std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {-0.0, -0.0},   {4.9e-324, 4.9e-324}};
    for (const auto& c : cases) {
        const double got = PXBassline::StateVariableFilter::Bound(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        // Comparing sign bits as well shows that -0.0 stays negative, which equality alone would
        // not tell.
        EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
    }
}

TEST_F(BasslineTest, FilterStatesStayWithinOneAndNaNNeverStaysInTheFilter)
{
    struct Source : DQSignalProcessor {
        explicit Source(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) {}
        void Process() noexcept override
        {
            for (uint32_t i = 0; i < DQBlockSize; ++i) {
                // A linear congruential generator; seed >> 9 keeps 23 bits, and scaling by 1/2^22
                // gives [0, 2), so after subtracting 1 each sample falls in [-1, 1) times
                // amplitude.
                seed = seed * 1103515245u + 12345u;
                OutletBuffer(0)[i] = ((seed >> 9) * (1.0f / 4194304.0f) - 1.0f) * amplitude;
            }
            // One NaN sample per block when the flag is set.
            if (nan) OutletBuffer(0)[17] = std::numeric_limits<float>::quiet_NaN();
        }
        uint32_t seed = 1;
        float amplitude = 1e6f;
        bool nan = false;
    };
    auto* source = new Source(&render.graph);
    render.graph.Connect(source, 0, render.processor, 0);
    bass().Volume.Set(1.0);
    bass().Resonance.Set(1.0);
    bass().Ties.Set(0xffff);
    render.Start();
    for (int round = 0; round < 40; ++round) {
        // NaN rounds are 1, 4, 7 and so on, each followed by two clean rounds.
        source->nan = round % 3 == 1;
        const std::vector<float> out = render.Render(DQBlockSize);
        const auto& filter = bass().GetFilter();
        // The filter states must stay within one every round, NaN rounds included.
        ASSERT_TRUE(std::fabs(filter.low) <= 1.0 && std::fabs(filter.band) <= 1.0) << round;
        if (!source->nan) {
            // Finite output is demanded only in rounds with clean input.
            ASSERT_TRUE(AllFinite(out)) << round;
        }
    }
    // Back to a quiet input, the voice carries on with finite sound.
    source->amplitude = 0.5f;
    source->nan = false;
    const std::vector<float> out = render.Render(8192);
    EXPECT_TRUE(AllFinite(out));
    EXPECT_GT(Peak(out), 0.01);
}

TEST_F(BasslineTest, AbsurdSettingsAndNegativeNoteBytesGiveFiniteSoundOrRests)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    bass().Volume.Set(1.0);
    render.Start();
    // Each bad value is set on all nine knobs at once and held for three steps.
    for (double bad : {nan, inf, -inf, 1e308, -1e308}) {
        for (DQDoubleProperty* p : {&bass().Volume, &bass().CutoffFreq, &bass().Resonance, &bass().EnvMod,
                                    &bass().Decay, &bass().Accent, &bass().Overdrive, &bass().LFORate,
                                    &bass().LFODepth})
            p->Set(bad);
        // All bits set: every step accented.
        bass().Accents.Set(-1);
        const std::vector<float> out = render.Render(3 * 5513);
        ASSERT_TRUE(AllFinite(out)) << bad;
        ASSERT_LE(Peak(out), 8.0) << bad;  // every knob at its end drives the shaper hard, finitely
    }

    // Bytes above 127 in a document read as negative notes: they are rests, never table indices.
    ClockedRender<PXBassline> rests;
    const int8_t negative[8] = {-1, -128, -92, -36, -1, -2, -3, -4};
    rests.processor->Notes_0.SetChars(negative);
    rests.processor->Notes_1.SetChars(negative);
    rests.processor->Volume.Set(1.0);
    rests.Start();
    // Step 2's byte -92 reads back as note 0.
    EXPECT_EQ(rests.processor->NoteOfStep(2), 0);
    EXPECT_LT(Peak(rests.Render(2 * 44100)), 1e-6);
}

TEST_F(BasslineTest, MuteIsLatchedAtStepZeroOnly)
{
    bass().Volume.Set(1.0);
    render.Start();
    render.Render(4 * 5513);  // 87 blocks: steps 0..3 play
    bass().Mute.Set(true);    // waits for the next step 0, at sample 88200
    // 88200 - 22272 - 256 = 65672 samples, ending one block before step 0 of the next pattern at
    // 16 times 5512.5 = 88200.
    std::vector<float> out = render.Render(88200 - 87 * 256 - 256);
    EXPECT_GT(Peak(out), 0.05);  // steps 4..15 play
    out = render.Render(44100);
    // The next second, from the pattern restart on, is silent.
    EXPECT_LT(Peak(out), 1e-5);
}

TEST(BasslineEnvelopeTest, SmallDecaySweepsTheCutoffUnderFlushToZero)
{
    DQFlushToZeroGuard flushToZero;
    PXBassline::ExponentialSegment e;
    e.steps = PXBassline::kEnvelopeBlocks;
    e.SetEnds(3000.0f, 150.0f);
    e.SetBase(std::exp(-100.0));  // Decay 0: d = -10, base e^-100, a denormal float
    e.Restart();
    // The first value is exactly the start end, 3000.
    EXPECT_FLOAT_EQ(e.Next(), 3000.0f);
    const float second = e.Next();
    EXPECT_GT(second, 150.0f);
    EXPECT_LT(second, 3000.0f);
    float v = second;
    for (uint32_t n = 2; n < e.steps; ++n) v = e.Next();
    EXPECT_NEAR(v, 150.0f, 1.0f);
    // Once the steps run out the segment holds its end value exactly.
    EXPECT_EQ(e.Next(), 150.0f);
    EXPECT_EQ(PXBassline::kEnvelopeBlocks, 723u);
}

TEST(BasslineNotesTest, NoteTableIsEqualTemperedFromNote0)
{
    // Equal temperament with note 69 at 440 Hz, 440 * 2^((n - 69) / 12): note 0 gives 8.1758 Hz.
    EXPECT_NEAR(PXBassline::NoteFrequency(0), 8.1758, 1e-4);
    EXPECT_NEAR(PXBassline::NoteFrequency(36), 65.406, 1e-3);
    EXPECT_FLOAT_EQ(PXBassline::NoteFrequency(69), 440.0f);
    EXPECT_NEAR(PXBassline::NoteFrequency(127), 12543.855, 1e-2);
}

}  // namespace
