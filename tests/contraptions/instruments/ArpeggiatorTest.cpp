/*
 * Tests PXArpeggiator through a ClockedRender harness in two ways: some cases call NextNote
 * directly to check the note order that each direction, range, transpose and random setting gives,
 * and others move the graph's clock position and render short blocks to watch the pitch target
 * follow triggers, ties, cycle length and the clock's running state. The fixture's helpers all
 * share one render, so within a test the clock position and every setting carry over from one
 * check to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClockedRender.h"
#include "PXArpeggiator.h"
#include "PXBassline.h"

namespace {

// At 120 bpm a step is 5512.5 samples, so each render of this length in the note-folding loop
// crosses at least one step.
constexpr size_t kSamplesPerStep = 5513;  // 6 ticks at 120 beats per minute, rounded up

class ArpeggiatorTest : public testing::Test {
protected:
    PXArpeggiator& arp() { return *render.processor; }
    // Draws notes straight from NextNote without rendering, so the clock plays no part; each call
    // moves the pattern on by one.
    std::vector<int> Notes(int count)
    {
        std::vector<int> notes;
        for (int i = 0; i < count; ++i) notes.push_back(arp().NextNote());
        return notes;
    }
    // The note the pitch target is on after each of the next `steps` steps of the pattern.
    std::vector<float> TargetsPerStep(int steps)
    {
        std::vector<float> targets;
        for (int i = 0; i < steps; ++i) {
            // Clock positions are in ticks with step i at tick 6 i; starting 0.1 tick early puts
            // that tick inside the next 256-sample block, e.g. i = 2 starts at 11.9 and crosses
            // tick 12.
            render.graph.clockPosition = 6.0 * i - 0.1;  // the next block holds step i's tick
            render.Render(256);
            targets.push_back(arp().GetFrequencyTarget());
        }
        return targets;
    }

    ClockedRender<PXArpeggiator> render;
};

TEST_F(ArpeggiatorTest, DirectionsWalkThePitchSet)
{
    struct Case {
        int direction, range, cycleTranspose;
        std::vector<int> notes;
    } cases[] = {
        {0, 1, 12, {52, 55, 48, 52, 55, 48}},           // up: keys 4, 7, then 0 of the next round
        {0, 2, 12, {52, 55, 60, 64, 67, 48, 52}},       // up over two octaves
        {1, 1, 12, {55, 52, 48, 55, 52}},               // down
        {2, 1, 12, {52, 55, 52, 48, 52, 55, 52, 48}},   // up and down, turning notes not repeated
        {2, 2, 7, {52, 55, 55, 59, 62, 59, 55, 55, 52, 48}},  // a fifth per cycle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        // A fresh render for each case, so the pattern position left by the previous case cannot
        // leak in.
        ClockedRender<PXArpeggiator> fresh;
        PXArpeggiator& a = *fresh.processor;
        // Every case uses the same seed, so any random choice repeats from run to run.
        a.SeedRandom(12345u << 16);
        a.Direction.Set(c.direction);
        a.Range.Set(c.range);
        a.CycleTranspose.Set(c.cycleTranspose);
        std::vector<int> notes;
        for (size_t i = 0; i < c.notes.size(); ++i) notes.push_back(a.NextNote());
        EXPECT_EQ(notes, c.notes);
    }
}

TEST_F(ArpeggiatorTest, RandomRepeatHoldsThePlaceAndRandomSkipJumpsOne)
{
    arp().SeedRandom(777u << 16);
    arp().RandomRepeat.Set(1.0);
    EXPECT_EQ(Notes(4), (std::vector<int>{48, 48, 48, 48}));  // key 0 of cycle 0, selected or not

    arp().RandomRepeat.Set(0.0);
    arp().RandomSkip.Set(1.0);
    // Each note jumps two places in the up order 48, 52, 55: after the held 48 comes 55, then 52
    // (skipping the next round's 48), then 48, then 55.
    EXPECT_EQ(Notes(4), (std::vector<int>{55, 52, 48, 55}));

    arp().RandomSkip.Set(0.0);
    arp().Direction.Set(3);
    arp().Range.Set(3);
    // Whatever order direction 3 picks over three octaves, every note must still be key 0, 4 or 7
    // of a chord between 48 and 83.
    for (int note : Notes(200)) {
        const int key = (note - 48) % 12;
        EXPECT_TRUE(key == 0 || key == 4 || key == 7) << note;
        EXPECT_GE(note, 48);
        EXPECT_LT(note, 48 + 36);
    }
}

TEST_F(ArpeggiatorTest, TriggersTiesAndNoteFoldingFollowTheClock)
{
    render.Start();
    arp().Triggers.Set(0b0101);  // steps 0 and 2
    std::vector<float> targets = TargetsPerStep(4);
    EXPECT_EQ(targets[0], PXBassline::NoteFrequency(52));
    EXPECT_EQ(targets[1], targets[0]) << "step 1 has no trigger";
    EXPECT_EQ(targets[2], PXBassline::NoteFrequency(55));
    EXPECT_EQ(arp().GetFrequency(), targets[2]) << "an untied step jumps";

    // All bits set: every step now triggers.
    arp().Triggers.Set(-1);
    arp().Ties.Set(1 << 3);
    render.graph.clockPosition = 4 * 6.0 - 0.1;  // step 4 follows the tied step 3
    render.Render(256);
    EXPECT_NE(arp().GetFrequency(), arp().GetFrequencyTarget()) << "a tied step glides";

    // Base octave 8 with an eight-octave range reaches past note 127, so the loop checks over 40
    // steps that the target never goes above note 127's frequency.
    arp().BaseOctave.Set(8);
    arp().Range.Set(8);
    arp().CycleTranspose.Set(12);
    render.graph.clockPosition = -0.1;
    for (int i = 0; i < 40; ++i) {
        render.Render(kSamplesPerStep);
        EXPECT_LE(arp().GetFrequencyTarget(), PXBassline::NoteFrequency(127));
    }

    render.Stop();  // a stopped clock takes no new pitch
    const float held = arp().GetFrequencyTarget();
    // Step 9's tick, far ahead of the held position.
    render.graph.clockPosition = 6.0 * 9;
    render.Render(2048);
    EXPECT_EQ(arp().GetFrequencyTarget(), held);
}

TEST_F(ArpeggiatorTest, TheVoiceSoundsAtThePitchAndMuteWaitsForABarStart)
{
    arp().Volume.Set(1.0);
    arp().Osc1Waveform.Set(0);  // sine
    arp().OscBalance.Set(0.0);  // oscillator 1 only
    arp().Triggers.Set(1);      // step 0 only: the pitch stays on note 52
    render.Start();
    render.Render(44100 * 3);  // the volume rises at 1 Hz
    const std::vector<float> tone = render.Render(8192);
    // Measured within half a hertz over 8192 samples.
    EXPECT_NEAR(Frequency(tone), PXBassline::NoteFrequency(52), 0.5);
    EXPECT_GT(Peak(tone), 0.9);
    EXPECT_TRUE(AllFinite(tone));

    // A bar is 16 steps of 6 ticks, 96 ticks in all.
    render.graph.clockPosition = 20.0;  // inside the first bar
    arp().Mute.Set(true);
    EXPECT_GT(Peak(render.Render(4096)), 0.9) << "plays on until the bar ends";
    render.graph.clockPosition = 95.9;  // the second bar starts within the next block
    render.Render(512);
    EXPECT_TRUE(arp().IsMuted());
    EXPECT_EQ(Peak(render.Render(4096)), 0.0);
}

TEST_F(ArpeggiatorTest, FeedbackDetuneAndBadValuesStayFinite)
{
    arp().Volume.Set(1.0);
    arp().OscFeedback.Set(1.0);
    arp().Osc2Transpose.Set(24.0);
    arp().DetuneAmount.Set(1.0);
    arp().Glide.Set(0.0001);
    render.Start();
    EXPECT_TRUE(AllFinite(render.Render(44100)));

    // NaN, huge, negative and out-of-range values on several settings at once; the output must
    // stay finite and at most 2.
    arp().OscFeedback.Set(std::nan(""));
    arp().Volume.Set(1e9);
    arp().Glide.Set(-3.0);
    arp().Range.Set(-4);
    arp().BaseOctave.Set(1000);
    arp().CycleLength.Set(-7);
    arp().Direction.Set(99);
    const std::vector<float> x = render.Render(44100);
    EXPECT_TRUE(AllFinite(x));
    EXPECT_LE(Peak(x), 2.0);
}

TEST_F(ArpeggiatorTest, CycleLengthRestartsTheArpeggio)
{
    arp().SeedRandom(99u << 16);
    arp().CycleLength.Set(3);  // every 3 steps
    render.Start();
    std::vector<float> targets = TargetsPerStep(7);
    const float first[] = {PXBassline::NoteFrequency(52), PXBassline::NoteFrequency(55),
                           PXBassline::NoteFrequency(48)};
    // With a cycle of 3 the targets repeat 52, 55, 48, so step 5 is expected at first[2], note 48.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(targets[i], first[i % 3]) << i;
}

}  // namespace
