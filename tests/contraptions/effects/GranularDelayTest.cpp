#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "EffectRig.h"
#include "EffectSignals.h"
#include "GrainPanTable.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXDUVozevuvuro.h"
#include "PXRissetFilter.h"
#include "PXZezezorev.h"
#include "WetDryGains.h"

namespace {

using namespace measures;

constexpr double kFirstDraw = 1234 * 3.0517578e-05;  // the first draw of every generator under FixedNoiseSeed
constexpr uint32_t kLineLength = 1896 * DQBlockSize;  // 11 s in whole blocks, and two more

// A test wave of amplitude about 0.5 whose samples all differ: below the feedback limiter.
Signal Wave(size_t n)
{
    Signal x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.4 * std::sin(0.031 * static_cast<double>(i)) + 0.1 * std::cos(0.27 * static_cast<double>(i)));
    return x;
}

Signal Noise(size_t n, double amplitude, uint32_t seed = 77)
{
    Signal x(n);
    for (float& v : x) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<float>(amplitude * (((seed >> 8) & 0xffff) / 32768.0 - 1.0));
    }
    return x;
}

WetDryGains FullyWet()
{
    WetDryGains g;
    SetWetDryGains(g, 1.0);
    return g;
}

// The trapezoid of one grain `t` samples after its onset, peak `peak`, by its segment lengths.
double Trapezoid(double t, double peak, double attack, double sustain, double decay)
{
    if (t < 0.0) return 0.0;
    if (t < attack) return peak * t / attack;
    if (t < attack + sustain) return peak;
    if (t < attack + sustain + decay) return peak * (attack + sustain + decay - t) / decay;
    return 0.0;
}

class GranularDelayTest : public testing::Test {
protected:
    FixedNoiseSeed seed;
};

// Both types in the type list: their category and help topic, one inlet and two outlets, the
// properties in table order with their limits, Freeze alone not written, and the defaults as a
// document holds them.
TEST(GranularDelayTypesTest, RegisteredWithTheirPropertiesInTableOrder)
{
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    struct TypeCase {
        const char* name;
        const char* category;
        int helpContext;
        std::vector<std::string> extra;
        const char* text;
    };
    const std::vector<std::string> common = {
        "InputGain",      "Amplitude",      "Panning",       "DelayTime",   "Freeze",
        "Feedback",       "WetDryMix",      "PitchScaler",   "InteronsetTime", "QuantizeAmount",
        "QuantizeClocks", "GrainDuration",  "AttDecRatio",   "GrainSkew",   "MaxGrains"};
    const TypeCase cases[] = {
        {"DUVozevuvuro", "Effects", 1011, {},
         "{ 1, 1 1, 0 1, 0 0, 0, 1, 1 1, 20 25, 0, 24, 30 40, 0.5 0.5, 0.5 0.5, 20 }"},
        {"Zezezorev", "Beta", 1033, {"FilterFrequency", "FilterQ"},
         "{ 1, 1 1, 0 1, 0 0, 0, 1, 1 1, 20 25, 0, 24, 30 40, 0.5 0.5, 0.5 0.5, 20, 100 2000, 0.02 0.1 }"},
    };
    for (const TypeCase& t : cases) {
        SCOPED_TRACE(t.name);
        std::unique_ptr<PXContraption> c(PXContraptionFactory::Instance().Create(t.name, nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetMaker()->GetCategory(), t.category);
        EXPECT_EQ(c->GetMaker()->GetHelpContext(), t.helpContext);
        EXPECT_EQ(c->GetInletCount(), 1);
        EXPECT_EQ(c->GetOutletCount(), 2);
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        std::vector<std::string> names = common;
        names.insert(names.end(), t.extra.begin(), t.extra.end());
        ASSERT_EQ(table->GetCount(), static_cast<int>(names.size()));
        EXPECT_EQ(table->GetPersistentCount(), table->GetCount() - 1);
        for (int i = 0; i < table->GetCount(); ++i) {
            EXPECT_EQ(table->GetPropertyInfo(i)->GetName(), names[static_cast<size_t>(i)]);
            EXPECT_EQ(table->GetPropertyInfo(i)->IsPersistent(), names[static_cast<size_t>(i)] != "Freeze");
        }
        const DQPropertyInfo* pitch = table->GetPropertyInfo(7);
        EXPECT_EQ(pitch->GetMinimum(), 0.25);
        EXPECT_EQ(pitch->GetMaximum(), 4.0);
        std::ostringstream text;
        c->GetSignalProcessor()->WriteProperties(text);
        EXPECT_EQ(text.str(), t.text);
    }
    PXContraptionFactory::DeleteInstance();
}

// One 30 ms grain alone (the next onset 2 s away): it starts at the very first sample, reads the
// line one block behind the output, sample for sample, and its envelope rises for 331 samples,
// holds for 661 and falls for 331 (AttDecRatio 0.5, GrainSkew 0.5). Its peak is the amplitude
// times the shape gain 1.5 (no overlap gain: the interval is longer than the grain) times the
// pan gain of its position.
TEST_F(GranularDelayTest, AGrainReadsTheLineOneBlockLateThroughItsTrapezoid)
{
    auto* p = new PXDUVozevuvuro();
    EffectRig rig(p);
    rig.Feed(0);
    p->GrainDuration.Set(DQRange{30.0f, 30.0f});
    p->InteronsetTime.Set(DQRange{2000.0f, 2000.0f});
    const Signal in = Wave(8 * DQBlockSize);
    const auto out = rig.Run({in}, in.size());

    float left = 0.0f, right = 0.0f;
    GrainPanTable::Instance().Gains(kFirstDraw, left, right);
    const WetDryGains g = FullyWet();
    const float* line = p->Line().Buffer();
    for (size_t t = 0; t < in.size(); ++t) {
        const double source = t >= DQBlockSize ? line[t - DQBlockSize] : 0.0;
        const double e = Trapezoid(static_cast<double>(t), 1.5 * left, 331, 661, 331);
        ASSERT_NEAR(out[0][t], g.wet * e * source + g.dry * in[t], 2e-5) << t;
        ASSERT_NEAR(out[1][t], g.wet * e * (right / left) * source + g.dry * in[t], 2e-5) << t;
    }
    EXPECT_GT(Peak(out[0], 400, 900), 0.1) << "the grain is heard";
    EXPECT_LT(Peak(out[0], 1323 + 1, in.size()), 1e-5) << "and is over after 1323 samples";
}

// The defaults: the first grain starts at sample 0 with the overlap gain 1 / sqrt(D / I) =
// 0.801784 (mean duration 35 ms, mean interval 22.5 ms) and the shape gain 1.5. Its duration is
// the first draw, 30.377 ms: attack 335, sustain 669; the second grain starts at sample 890.
TEST_F(GranularDelayTest, DefaultsStartAGrainAtTheFirstSampleWithTheOverlapGain)
{
    auto* p = new PXDUVozevuvuro();
    EffectRig rig(p);
    rig.Feed(0);
    const Signal in = Wave(6 * DQBlockSize);
    const auto out = rig.Run({in}, in.size());

    float left = 0.0f, right = 0.0f;
    GrainPanTable::Instance().Gains(kFirstDraw, left, right);
    const double peak = 1.5 * 0.801784 * left;
    const WetDryGains g = FullyWet();
    const float* line = p->Line().Buffer();
    for (size_t t = DQBlockSize; t < 890; ++t) {
        const double e = Trapezoid(static_cast<double>(t), peak, 335, 669, 335);
        ASSERT_NEAR(out[0][t], g.wet * e * line[t - DQBlockSize] + g.dry * in[t], 2e-5) << t;
    }
    EXPECT_EQ(p->ActiveGrains(), 1) << "the second grain; the first ended at 1339, the third starts after 1536";
}

// The feedback gain: 0.835898 at Feedback 0.9 with the default ranges; the widest transposition
// range raises the shift factor to almost 1; a quiet amplitude range raises the gain to keep the
// loop's level; Feedback beyond its range counts as 0.9.
TEST_F(GranularDelayTest, FeedbackGainFromTheRanges)
{
    struct Case {
        double feedback, ampLow, ampHigh, pitchLow, pitchHigh;
        float expected;
    };
    const Case cases[] = {
        {0.9, 1.0, 1.0, 1.0, 1.0, 0.835898f},  {0.0, 1.0, 1.0, 1.0, 1.0, 0.0f},
        {0.9, 1.0, 1.0, 0.25, 4.0, 0.854551f}, {0.9, 0.0, 0.0, 1.0, 1.0, 8.35898f},
        {1e9, 1.0, 1.0, 1.0, 1.0, 0.835898f},  {std::nan(""), 1.0, 1.0, 1.0, 1.0, 0.0f},
    };
    for (const Case& c : cases) {
        NoiseGenerator amplitude, pitch;
        amplitude.SetRange(c.ampLow, c.ampHigh);
        pitch.SetRange(c.pitchLow, c.pitchHigh);
        EXPECT_NEAR(PXGranularFeedbackGain(c.feedback, amplitude, pitch), c.expected, 1e-5 * (1.0 + c.expected))
            << c.feedback << " " << c.ampLow << " " << c.pitchLow << ".." << c.pitchHigh;
    }
}

// A grain's starting delay: the DelayTime draw plus its onset plus a block; raised for rates
// above 1 so that it never reads past the newest sample (at least (256 / 44100) x rate + (rate - 1)
// x duration, the exact bound adding the onset's place in its block), and while frozen so that it
// never reaches the write point; never more than the line holds, whatever the onset.
TEST_F(GranularDelayTest, StartDelayStaysBetweenTheNewestSampleAndTheLineEnd)
{
    struct Case {
        double delayMs;
        uint32_t onset;
        double durationMs, rate;
        bool frozen;
        double expectedSamples;
    };
    const double slowGrowth = 0.75 * (22050 + 256);
    const Case cases[] = {
        {0, 0, 30, 1.0, false, 256},
        {100, 17, 30, 1.0, false, 4410 + 17 + 256},
        {0, 0, 40, 2.0, false, 1764 + 512 + 2},          // the 40 ms grain at twice the speed
        {0, 100, 40, 2.0, false, (100 + 1764) + 512 + 2},
        {0, 0, 30, 1.0, true, 1323 + 2},                 // frozen: the whole grain before the write point
        {0, 0, 30, 2.0, true, 2 * 1323 + 512},           // frozen above rate 1: s x rate + block x rate
        {0, 10 * 256 + 17, 30, 1.0, true, 2560 + 17 + 1323 + 2},
        {9500, 220500, 30, 1.0, false, kLineLength - 258.0},  // a far quantised onset: the line's end
        {9500, 0, 500, 0.25, false, 418950 + 256},
        {9500, 60160, 500, 0.25, false, kLineLength - 258.0 - slowGrowth},
    };
    for (const Case& c : cases) {
        const double d = PXGrainStartDelay(c.delayMs, c.onset, c.durationMs, c.rate, c.frozen, kLineLength);
        EXPECT_NEAR(d * DQSampleRate, c.expectedSamples, 1e-6)
            << c.delayMs << " " << c.onset << " " << c.durationMs << " " << c.rate << " " << c.frozen;
        if (c.rate > 1.0 && !c.frozen) {
            EXPECT_GE(d, 256.0 / 44100.0 * c.rate + (c.rate - 1.0) * 0.001 * c.durationMs);
        }
    }
}

// Freeze: the block written as it comes on fades from full to 1/256, and nothing is written
// after it; a write of the value it already has changes nothing; as it goes off, the next block
// is written faded in from 0. A twin that never freezes shows what would have been written.
TEST_F(GranularDelayTest, FreezeFadesOnlyWhenItReallyChanges)
{
    auto* frozen = new PXDUVozevuvuro();
    auto* twin = new PXDUVozevuvuro();
    EffectRig a(frozen), b(twin);
    a.Feed(0);
    b.Feed(0);
    const Signal in = Sine(DQBlockSize, 440.0, 0.5);
    const auto block = [&](int count) {
        for (int k = 0; k < count; ++k) {
            a.Run({in}, DQBlockSize);
            b.Run({in}, DQBlockSize);
        }
    };
    const auto lineBlock = [](const PXDUVozevuvuro* p, uint32_t at) {
        return Signal(p->Line().Buffer() + at, p->Line().Buffer() + at + DQBlockSize);
    };

    block(4);
    twin->Freeze.Set(false);  // the same value: nothing changes
    block(1);
    EXPECT_EQ(lineBlock(frozen, 4 * DQBlockSize), lineBlock(twin, 4 * DQBlockSize));

    frozen->Freeze.Set(true);
    block(1);
    const Signal fadedOut = lineBlock(frozen, 5 * DQBlockSize);
    const Signal plain = lineBlock(twin, 5 * DQBlockSize);
    for (uint32_t i = 0; i < DQBlockSize; ++i)
        ASSERT_FLOAT_EQ(fadedOut[i], plain[i] * (1.0f - i / 256.0f)) << i;
    EXPECT_EQ(frozen->Line().WritePosition(), 6 * DQBlockSize);

    block(3);
    frozen->Freeze.Set(true);  // again while frozen: no fade, no block written
    block(2);
    EXPECT_EQ(frozen->Line().WritePosition(), 6 * DQBlockSize);
    EXPECT_EQ(lineBlock(frozen, 6 * DQBlockSize), Signal(DQBlockSize, 0.0f));

    frozen->Freeze.Set(false);
    block(1);
    const Signal fadedIn = lineBlock(frozen, 6 * DQBlockSize);
    const Signal now = lineBlock(twin, 11 * DQBlockSize);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_FLOAT_EQ(fadedIn[i], now[i] * (i / 256.0f)) << i;
    EXPECT_EQ(frozen->Line().WritePosition(), 7 * DQBlockSize);
}

// Frozen grains never play what lies past the frozen write point (the oldest content of the ring):
// the line holds 8 s of a loud tone and then 3 s of silence when it freezes, and whatever the
// delays, rates and durations, the grains play only the silence.
TEST_F(GranularDelayTest, FrozenGrainsNeverCrossTheWritePoint)
{
    auto* p = new PXDUVozevuvuro();
    EffectRig rig(p);
    rig.Feed(0);
    p->GrainDuration.Set(DQRange{5.0f, 500.0f});
    p->PitchScaler.Set(DQRange{0.25f, 4.0f});
    p->InteronsetTime.Set(DQRange{5.0f, 10.0f});
    const size_t second = 44100;
    const auto loud = rig.Run({Sine(12 * second, 440.0, 0.5)}, 12 * second);
    EXPECT_GT(Peak(loud[0], 11 * second, 12 * second), 0.2);
    rig.RunSilence(3 * second);
    p->Freeze.Set(true);
    const auto held = rig.Run({}, 10 * second);
    EXPECT_LT(Peak(held[0], 0, held[0].size()), 1e-4);
    EXPECT_LT(Peak(held[1], 0, held[1].size()), 1e-4);
    EXPECT_GT(p->ActiveGrains(), 0);
}

// The grains are pulled to the song clock's grid: with the clock running at tick 0.5 (120 beats a
// minute, 918.75 samples a tick) and a sixteenth-note grid, a full pull moves the onset due at the
// block's start to tick 6, 5053 samples on; before it nothing but the dry trace is heard.
TEST_F(GranularDelayTest, QuantisedOnsetsWaitForTheGrid)
{
    auto* p = new PXDUVozevuvuro();
    EffectRig rig(p);
    rig.Feed(0);
    p->InteronsetTime.Set(DQRange{2000.0f, 2000.0f});
    p->Panning.Set(DQRange{0.5f, 0.5f});
    rig.Run({Wave(20 * DQBlockSize)}, 20 * DQBlockSize);  // the first grain plays and ends
    p->Reset();                                              // the next onset at the next block's start
    EXPECT_EQ(p->ActiveGrains(), 0);
    rig.Graph().clockPosition.store(0.5);
    rig.Graph().running.store(true);
    p->QuantizeClocks.Set(6);
    p->QuantizeAmount.Set(1.0);
    const Signal in = Wave(40 * DQBlockSize);
    const auto out = rig.Run({in}, in.size());
    EXPECT_LT(Peak(out[0], 0, 5054), 1e-5);
    EXPECT_GT(Peak(out[0], 5054, 5054 + 1000), 0.05);
}

// A shorter InteronsetTime whose longest interval is below the pending wait redraws the wait at
// once; MaxGrains 1 lets one grain sound at a time, and onsets that fall while it sounds pass
// without a grain.
TEST_F(GranularDelayTest, OnsetChangesTakeEffectAtTheNextOnset)
{
    auto* p = new PXDUVozevuvuro();
    EffectRig rig(p);
    rig.Feed(0);
    p->InteronsetTime.Set(DQRange{2000.0f, 2000.0f});
    rig.Run({Wave(20 * DQBlockSize)}, 20 * DQBlockSize);
    EXPECT_EQ(p->ActiveGrains(), 0) << "the first grain ended; the next is 2 s away";
    p->InteronsetTime.Set(DQRange{20.0f, 25.0f});
    rig.Run({Wave(5 * DQBlockSize)}, 5 * DQBlockSize);
    EXPECT_GE(p->ActiveGrains(), 1) << "a new onset within 25 ms";

    p->MaxGrains.Set(1);
    p->GrainDuration.Set(DQRange{400.0f, 500.0f});
    rig.Run({Wave(10 * DQBlockSize)}, 10 * DQBlockSize);  // the grains started before end
    int most = 0;
    for (int b = 0; b < 400; ++b) {
        rig.Run({Wave(DQBlockSize)}, DQBlockSize);
        most = std::max(most, p->ActiveGrains());
    }
    EXPECT_EQ(most, 1);
}

template <class Granular>
class GranularDelayKindTest : public testing::Test {
protected:
    static constexpr bool kFiltered = std::is_same_v<Granular, PXZezezorev>;

    FixedNoiseSeed seed;
    Granular* p = new Granular();
    EffectRig rig{p};
};

using GranularKinds = testing::Types<PXDUVozevuvuro, PXZezezorev>;
TYPED_TEST_SUITE(GranularDelayKindTest, GranularKinds);

// A minute at maximum feedback with every range at its widest, the longest grains, the most
// grains, quantised onsets, Freeze switched every few seconds and a loud input at first: the
// output stays bounded and finite, and what is written into the line stays at the limiter's level.
TYPED_TEST(GranularDelayKindTest, AMinuteAtMaximumFeedbackStaysBounded)
{
    auto* p = this->p;
    EffectRig& rig = this->rig;
    rig.Feed(0);
    rig.Graph().running.store(true);
    p->InputGain.Set(1.5);
    p->Feedback.Set(0.9);
    p->PitchScaler.Set(DQRange{0.25f, 4.0f});
    p->InteronsetTime.Set(DQRange{0.5f, 2.0f});
    p->GrainDuration.Set(DQRange{5.0f, 500.0f});
    p->DelayTime.Set(DQRange{0.0f, 9500.0f});
    p->AttDecRatio.Set(DQRange{0.0f, 0.9f});
    p->GrainSkew.Set(DQRange{0.05f, 0.95f});
    p->QuantizeAmount.Set(0.5);
    p->QuantizeClocks.Set(2);
    if constexpr (TestFixture::kFiltered) {
        p->FilterQ.Set(DQRange{1.0f, 1.0f});
        p->FilterFrequency.Set(DQRange{20.0f, 18000.0f});
    }
    const size_t second = 44100;
    double peak = 0.0;
    for (int s = 0; s < 60; ++s) {
        if (s % 7 == 6) p->Freeze.Set(!p->Freeze.Get());
        const auto out = rig.Run({s < 3 ? Noise(second, 1.0, 11 + s) : Signal()}, second);
        ASSERT_TRUE(AllFinite(out[0]) && AllFinite(out[1])) << s;
        peak = std::max({peak, Peak(out[0], 0, second), Peak(out[1], 0, second)});
    }
    // The limiter holds what is written at 1.5 (the filters after it overshoot a little); the
    // overlap gain keeps many grains near the level of one.
    EXPECT_LT(peak, 4.0);
    const float* line = p->Line().Buffer();
    const Signal all(line, line + p->Line().Length() + 1);
    EXPECT_TRUE(AllFinite(all));
    EXPECT_LT(Peak(all, 0, all.size()), 3.0);
}

// Values no window can set (a damaged document, a runaway controller): an Amplitude mid-point of
// -1/9, a PitchScaler of 0 or below, NaN ranges, a filter beyond the band, and a NaN and an
// infinite input block, all at maximum feedback. Nothing stays non-finite, and once the values
// are sound again the effect plays as before: neither the filters nor the line are poisoned.
TYPED_TEST(GranularDelayKindTest, BadValuesAndNaNInputNeverPoisonTheLoop)
{
    auto* p = this->p;
    EffectRig& rig = this->rig;
    rig.Feed(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const DQRange bad[] = {{-1.0f / 9.0f, -1.0f / 9.0f}, {0.0f, 0.0f}, {-1.0f, -1.0f}, {nan, nan}, {inf, -inf}};
    const size_t tenth = 4410;
    for (const DQRange& r : bad) {
        p->Feedback.Set(0.9);
        p->Amplitude.Set(r);
        p->PitchScaler.Set(r);
        p->GrainDuration.Set(r);
        p->InteronsetTime.Set(r);
        p->DelayTime.Set(r);
        if constexpr (TestFixture::kFiltered) {
            p->FilterFrequency.Set(DQRange{30000.0f, 1e9f});
            p->FilterQ.Set(r);
        }
        Signal in = Sine(3 * tenth, 440.0, 0.5);
        for (size_t i = 0; i < DQBlockSize; ++i) in[tenth + i] = i % 2 ? nan : inf;
        const auto out = rig.Run({in}, in.size());
        // The block with the bad input has it in the dry share of its output; from then on all is finite.
        const Signal after(out[0].begin() + static_cast<long>(tenth + 2 * DQBlockSize), out[0].end());
        EXPECT_TRUE(AllFinite(after));
        const float* line = p->Line().Buffer();
        EXPECT_TRUE(AllFinite(Signal(line, line + p->Line().Length() + 1)));
    }

    p->Amplitude.Set(DQRange{1.0f, 1.0f});
    p->PitchScaler.Set(DQRange{1.0f, 1.0f});
    p->GrainDuration.Set(DQRange{30.0f, 40.0f});
    p->InteronsetTime.Set(DQRange{20.0f, 25.0f});
    p->DelayTime.Set(DQRange{0.0f, 0.0f});
    p->Feedback.Set(0.0);
    if constexpr (TestFixture::kFiltered) {
        p->FilterFrequency.Set(DQRange{440.0f, 440.0f});
        p->FilterQ.Set(DQRange{0.0f, 0.0f});
    }
    const auto out = rig.Run({Sine(2 * 44100, 440.0, 0.5)}, 2 * 44100);
    EXPECT_TRUE(AllFinite(out[0]));
    EXPECT_GT(Rms(out[0], 44100, 2 * 44100), 0.05) << "the grains play again";
}

// A grid far longer than the line (QuantizeClocks 9600, 200 s at 120 beats a minute, or the
// largest a document can hold) with a full pull: no grain waits longer than the line holds, so
// the grains play within about 11 s, and once every property is set back to its default the sound
// returns within that time too. The clock runs block by block.
TYPED_TEST(GranularDelayKindTest, AGridLongerThanTheLineNeverSilencesItForGood)
{
    EffectRig& rig = this->rig;
    rig.Feed(0);
    rig.Graph().running.store(true);
    const double samplesPerTick = DQSampleRate / 48.0;
    rig.Graph().samplesPerTick.store(samplesPerTick);
    const size_t lineBlocks = kLineLength / DQBlockSize;
    const Signal wave = Wave(DQBlockSize * 64);
    size_t played = 0;  // blocks rendered
    // Renders one block of the wave, the clock moving on with it; returns whether grains sound in it.
    const auto block = [&]() {
        const long at = static_cast<long>((played++ % 64) * DQBlockSize);
        const auto out = rig.Run({Signal(wave.begin() + at, wave.begin() + at + DQBlockSize)}, DQBlockSize);
        rig.Graph().clockPosition.store(rig.Graph().clockPosition.load() + DQBlockSize / samplesPerTick);
        EXPECT_TRUE(AllFinite(out[0]) && AllFinite(out[1]));
        return std::max(Peak(out[0], 0, DQBlockSize), Peak(out[1], 0, DQBlockSize)) > 0.01;
    };
    // Blocks rendered before one with grains in it, at most `most`.
    const auto blocksUntilSound = [&](size_t most) {
        size_t b = 0;
        while (b < most && !block()) ++b;
        return b;
    };
    const auto render = [&](size_t blocks) {
        for (size_t b = 0; b < blocks; ++b) block();
    };
    TypeParam fresh;  // the defaults
    DQPropertyTable* table = this->p->GetPropertyTable();
    DQPropertyTable* defaults = fresh.GetPropertyTable();

    for (const int32_t clocks : {9600, 2147483647}) {
        SCOPED_TRACE(clocks);
        ASSERT_LT(blocksUntilSound(100), 100u) << "the defaults play";
        this->p->QuantizeAmount.Set(1.0);
        this->p->QuantizeClocks.Set(clocks);
        render(20);  // the grains started before end
        EXPECT_EQ(blocksUntilSound(lineBlocks / 2), lineBlocks / 2) << "every onset waits for the far grid";
        EXPECT_LT(blocksUntilSound(lineBlocks), lineBlocks) << "but no longer than the line holds";

        render(100);  // the grains waiting again when the grid is set back
        // One by one, as the window's controls set them (reading a document would reset the grains).
        for (int i = 0; i < table->GetCount(); ++i) table->GetProperty(i)->CopyFrom(*defaults->GetProperty(i));
        ASSERT_EQ(this->p->QuantizeClocks.Get(), 24);
        ASSERT_EQ(this->p->QuantizeAmount.Get(), 0.0);
        EXPECT_LT(blocksUntilSound(lineBlocks + 10), lineBlocks + 10) << "the sound returns";
        // And the onsets follow the intervals again: a grain at least every 25 ms.
        for (int k = 0; k < 20; ++k) EXPECT_LT(blocksUntilSound(8), 8u) << k;
        render(lineBlocks);  // the rest of the grains that waited for the far grid have played
    }
}

// Silence in, at the most feedback: only the anti-denormal noise, far below one step of the output.
TYPED_TEST(GranularDelayKindTest, SilenceStaysNearSilentAtFullFeedback)
{
    this->rig.Feed(0);
    this->p->Feedback.Set(0.9);
    const auto out = this->rig.RunSilence(5 * 44100);
    EXPECT_LT(Peak(out[0], 0, out[0].size()), 1e-6);
}

// Access to a grain's draws of its filter.
struct ZezezorevProbe : PXZezezorev {
    using PXZezezorev::DrawGrainKind;
};

// The Q from the FilterQ draw x 49 + 1: 1 at 0, 50 at 1, 1.98 to 5.9 with the defaults; every
// grain's filter starts cleared.
TEST(ZezezorevTest, FilterQRunsFromOneToFifty)
{
    FixedNoiseSeed seed;
    ZezezorevProbe z;
    EffectRig rig(&z, false);
    const auto qOf = [](const BandPassBiquad& s, double frequency) {
        const double w = 6.283185307179586 * frequency / DQSampleRate;
        const double alpha = s.c0 / (1.0 - s.c0);
        return 1.0 / (2.0 * std::asinh(alpha / std::sin(w)));
    };
    struct Case {
        float qLow, qHigh;
        double expectedLow, expectedHigh;
    };
    for (const Case c : {Case{0.0f, 0.0f, 1.0, 1.0}, Case{1.0f, 1.0f, 50.0, 50.0}, Case{0.02f, 0.1f, 1.98, 5.9}}) {
        z.FilterQ.Set(DQRange{c.qLow, c.qHigh});
        z.FilterFrequency.Set(DQRange{1000.0f, 1000.0f});
        rig.RunSilence(DQBlockSize);
        for (int k = 0; k < 20; ++k) {
            PXZezezorevGrain grain;
            grain.section.x1 = grain.section.y1 = 0.5f;
            z.DrawGrainKind(grain);
            EXPECT_GE(qOf(grain.section, 1000.0), c.expectedLow - 1e-6);
            EXPECT_LE(qOf(grain.section, 1000.0), c.expectedHigh + 1e-6);
            EXPECT_EQ(grain.section.x1, 0.0f);
            EXPECT_EQ(grain.section.y1, 0.0f);
        }
    }
}

// Each grain is filtered: a 100 Hz tone through grains tuned to 100 Hz is heard, through grains at
// 18 kHz it is nearly gone (the gains do not make up for the filter).
TEST(ZezezorevTest, GrainsAreFilteredAtTheirFrequency)
{
    FixedNoiseSeed seed;
    const auto level = [](float frequency) {
        auto* z = new PXZezezorev();
        EffectRig rig(z);
        rig.Feed(0);
        z->FilterFrequency.Set(DQRange{frequency, frequency});
        const auto out = rig.Run({Sine(2 * 44100, 100.0, 0.5)}, 2 * 44100);
        return Rms(out[0], 44100, 2 * 44100);
    };
    const double low = level(100.0f), high = level(18000.0f);
    EXPECT_GT(low, 0.1);
    EXPECT_LT(high, 0.01 * low);
}

}  // namespace
