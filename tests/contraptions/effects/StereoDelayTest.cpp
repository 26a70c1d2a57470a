#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>

#include "DQDynSigContext.h"
#include "EffectRig.h"
#include "PXSDelay.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

constexpr double kWet = 0.99984896;  // the equal-power wet gain at mix 1.0, the default

class StereoDelayTest : public testing::Test {
protected:
    // Samples of `x` whose magnitude exceeds 1e-3, by index.
    static std::vector<std::pair<size_t, float>> Echoes(const Signal& x)
    {
        std::vector<std::pair<size_t, float>> found;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i]) > 1e-3f) found.emplace_back(i, x[i]);
        return found;
    }
    void SetTempo(double bpm) { rig.Graph().samplesPerTick.store(DQSampleRate * 60.0 / bpm / 24.0); }

    FixedNoiseSeed seed;
    PXSDelay* delay = new PXSDelay();
    EffectRig rig{delay};
};

// Mono input, left 100 ms, right 200 ms, feedback 0.3: the left line gives the impulse at 4410
// and, fed back from the right output, again at 8820 + 4410 = 13230 with 0.3; the right line at
// 8820 and 17640.
TEST_F(StereoDelayTest, MonoEchoesOfBothLines)
{
    rig.Feed(0);
    delay->LeftDelay.Set(100);
    delay->RightDelay.Set(200);
    delay->Feedback.Set(0.3);
    const auto out = rig.Run({Impulse(20000)}, 20000);
    const auto left = Echoes(out[0]);
    const auto right = Echoes(out[1]);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(left[0].first, 4410u);
    EXPECT_NEAR(left[0].second, kWet, 1e-6);
    EXPECT_EQ(left[1].first, 13230u);
    EXPECT_NEAR(left[1].second, 0.3 * kWet, 1e-6);
    EXPECT_EQ(right[0].first, 8820u);
    EXPECT_NEAR(right[0].second, kWet, 1e-6);
    EXPECT_EQ(right[1].first, 17640u);
    EXPECT_NEAR(right[1].second, 0.3 * kWet, 1e-6);
}

// With both inputs connected, the left input is heard on the right output and the right input
// on the left output; both lines are fed back from the right output.
TEST_F(StereoDelayTest, StereoInputsCrossOver)
{
    rig.Feed(0).Feed(1);
    delay->LeftDelay.Set(100);
    delay->RightDelay.Set(200);
    delay->Feedback.Set(0.5);
    auto out = rig.Run({Impulse(20000), Silence(20000)}, 20000);
    EXPECT_EQ(Echoes(out[1]).front().first, 8820u);
    EXPECT_EQ(Echoes(out[0]).front().first, 8820u + 4410u) << "only through the feedback";
    EXPECT_NEAR(Echoes(out[0]).front().second, 0.5 * kWet, 1e-6);

    rig.RunSilence(44100 * 4);
    out = rig.Run({Silence(20000), Impulse(20000)}, 20000);
    EXPECT_EQ(Echoes(out[0]).front().first, 4410u);
    EXPECT_TRUE(Echoes(out[1]).empty());
}

// A right input alone takes the two-input path with a silent left input: delayed, it is heard on
// the left output only, once (the feedback comes from the right output, which has no echo); its
// dry part stays on the right output. Left 100 ms, right 200 ms, feedback 0.5.
TEST_F(StereoDelayTest, RightInputAloneCrossesToTheLeftAndStaysDryOnTheRight)
{
    rig.Feed(1);
    delay->LeftDelay.Set(100);
    delay->RightDelay.Set(200);
    delay->Feedback.Set(0.5);
    struct Case {
        double mix;
        float wet, dry;  // the equal-power gains of the mix
    };
    const Case cases[] = {{1.0, 0.99984896f, 0.0f}, {0.0, 0.0f, 0.99984896f}, {0.5, 0.707f, 0.707f}};
    for (const Case& c : cases) {
        delay->WetDryMix.Set(c.mix);
        rig.RunSilence(44100 * 3);
        const auto out = rig.Run({Silence(20000), Impulse(20000, 300)}, 20000);
        const auto left = Echoes(out[0]);
        const auto right = Echoes(out[1]);
        if (c.wet > 0.0f) {
            ASSERT_EQ(left.size(), 1u) << c.mix;
            EXPECT_EQ(left[0].first, 300u + 4410u) << c.mix;
            EXPECT_NEAR(left[0].second, c.wet, 1e-3) << c.mix;
        } else {
            EXPECT_TRUE(left.empty()) << c.mix;
        }
        if (c.dry > 0.0f) {
            ASSERT_EQ(right.size(), 1u) << c.mix;
            EXPECT_EQ(right[0].first, 300u) << c.mix;
            EXPECT_NEAR(right[0].second, c.dry, 1e-3) << c.mix;
        } else {
            EXPECT_TRUE(right.empty()) << c.mix;
        }
    }
}

// Delays shorter than 20 ms play as 20 ms, longer than 2000 ms as 2000 ms, in either unit; in
// semiquavers the delay follows the tempo.
TEST_F(StereoDelayTest, PlayedDelaysAndSemiquavers)
{
    rig.Feed(0);
    delay->Feedback.Set(0.0);
    struct Case {
        int32_t units, left;
        double bpm;
        size_t expected;  // samples
    };
    const Case cases[] = {
        {0, 1, 120.0, 882},       {0, -40, 120.0, 882},    {0, 5000, 120.0, 88200}, {0, 1234, 120.0, 54419},
        {1, 2, 120.0, 11025},     {1, 3, 90.0, 22050},     {1, 32, 40.0, 88200},    {1, 1, 300.0, 2205},
        {1, 0, 120.0, 882},       {1, 2147483647, 120.0, 88200},
        {7, 100, 120.0, 4410},    {-1, 100, 120.0, 4410},  // units other than 1 are milliseconds
    };
    for (const Case& c : cases) {
        SetTempo(c.bpm);
        delay->DelayUnits.Set(c.units);
        delay->LeftDelay.Set(c.left);
        rig.RunSilence(44100 * 3);
        const auto echoes = Echoes(rig.Run({Impulse(100000)}, 100000)[0]);
        ASSERT_FALSE(echoes.empty()) << c.units << " " << c.left;
        EXPECT_EQ(echoes.front().first, c.expected) << c.units << " " << c.left << " at " << c.bpm;
    }
}

// 200 ms at 120 beats per minute (125 ms semiquavers) becomes trunc(201 / 125) = 1 semiquaver,
// and 1 semiquaver back 125 ms; choosing the current unit changes nothing.
TEST_F(StereoDelayTest, UnitsChangeConvertsBothDelays)
{
    SetTempo(120.0);
    EXPECT_DOUBLE_EQ(delay->SemiquaverMilliseconds(), 125.0);
    delay->RightDelay.Set(1000);
    PXSDelay::DelayTimes t = delay->ChangeUnits(PXSDelay::Semiquavers);
    EXPECT_EQ(t.left, 1);
    EXPECT_EQ(t.right, 8);
    EXPECT_EQ(delay->DelayUnits.Get(), 1);
    EXPECT_EQ(delay->LeftDelay.Get(), 1);
    EXPECT_EQ(delay->RightDelay.Get(), 8);

    t = delay->ChangeUnits(PXSDelay::Semiquavers);
    EXPECT_EQ(t.left, 1);
    EXPECT_EQ(t.right, 8);

    t = delay->ChangeUnits(PXSDelay::Milliseconds);
    EXPECT_EQ(t.left, 125);
    EXPECT_EQ(t.right, 1000);
    EXPECT_EQ(delay->DelayUnits.Get(), 0);
    EXPECT_EQ(delay->LeftDelay.Get(), 125);

    // Short delays become at least one semiquaver; a units value other than 0 or 1 counts as
    // milliseconds.
    SetTempo(60.0);
    delay->DelayUnits.Set(5);
    delay->LeftDelay.Set(20);
    EXPECT_EQ(delay->GetUnits(), PXSDelay::Milliseconds);
    t = delay->ChangeUnits(PXSDelay::Semiquavers);
    EXPECT_EQ(t.left, 1);
    EXPECT_EQ(delay->DelayUnits.Get(), 1);
}

// The three values of a units change are written under the graph lock: while the audio thread
// holds it (here, this test), the change waits and nothing is half written.
TEST_F(StereoDelayTest, UnitsChangeWaitsForTheGraphLock)
{
    SetTempo(120.0);
    std::unique_lock lock(rig.Graph().GetLock());
    auto change = std::async(std::launch::async, [this] { return delay->ChangeUnits(PXSDelay::Semiquavers); });
    EXPECT_EQ(change.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(delay->DelayUnits.Get(), 0);
    EXPECT_EQ(delay->LeftDelay.Get(), 200);
    lock.unlock();
    EXPECT_EQ(change.get().left, 1);
    EXPECT_EQ(delay->DelayUnits.Get(), 1);
}

// Feedback at or above 1 from a document (the knob's top is 1.0) still lets the echoes die away.
TEST_F(StereoDelayTest, FeedbackLoopAlwaysDecays)
{
    rig.Feed(0);
    delay->LeftDelay.Set(20);
    delay->RightDelay.Set(20);
    for (double feedback : {1.0, 1.01, 5.0, -3.0, HUGE_VAL, std::nan("")}) {
        delay->Feedback.Set(feedback);
        const auto out = rig.Run({Sine(4410, 500.0)}, 44100 * 60);
        ASSERT_TRUE(AllFinite(out[1])) << feedback;
        const double early = Peak(out[1], 4410, 8820);
        const double late = Peak(out[1], out[1].size() - 4410, out[1].size());
        EXPECT_LT(late, 0.5 * early) << feedback;
    }
}

}  // namespace
