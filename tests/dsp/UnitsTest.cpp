/*
 * Tests the shared DQPropertyUnits instances, which convert between a stored property value and
 * the number and text shown to a user. Table-driven cases check each unit's label and frequency
 * flag, ToDisplay, FromDisplay and Format. They also check GetWidestText, which returns the text
 * of whichever end of a range prints widest. A final group feeds in NaN, infinities, huge and
 * negative values, and requires every unit in kAll to still produce non-empty text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "DQPropertyUnits.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

struct NamedUnits {
    const DQPropertyUnits* units;
    const char* name;
};

// Each of the ten instances is paired with a name for failure messages; the sweep at the end of
// NonFiniteAndOutOfDomainValues walks this list.
const NamedUnits kAll[] = {
    {&DQFrequencyUnitsInstance, "frequency"},     {&DQVolumeUnitsInstance, "volume"},
    {&DQGainUnitsInstance, "gain"},               {&DQDecibelUnitsInstance, "decibel"},
    {&DQAbstractUnitsInstance, "abstract"},       {&DQFractionUnitsInstance, "fraction"},
    {&DQTimeMillisecondsUnitsInstance, "ms"},     {&DQTimeSecondsUnitsInstance, "seconds"},
    {&DQPanningUnitsInstance, "panning"},         {&DQTranspositionUnitsInstance, "transposition"},
};

TEST(DisplayUnits, LabelsFrequencyFlagAndDistinctInstances)
{
    const struct {
        const DQPropertyUnits* units;
        const char* label;
        bool isFrequency;
    } cases[] = {
        {&DQFrequencyUnitsInstance, "Hz", true},     {&DQVolumeUnitsInstance, "", false},
        {&DQGainUnitsInstance, "dB", false},         {&DQDecibelUnitsInstance, "dB", false},
        {&DQAbstractUnitsInstance, "", false},       {&DQFractionUnitsInstance, "%", false},
        {&DQTimeMillisecondsUnitsInstance, "ms", false}, {&DQTimeSecondsUnitsInstance, "sec(s)", false},
        {&DQPanningUnitsInstance, "%", false},       {&DQTranspositionUnitsInstance, "cents", false},
    };
    // A set of addresses exposes two units that share one object: ten distinct pointers give a
    // size of 10.
    std::set<const DQPropertyUnits*> addresses;
    for (const auto& c : cases) {
        EXPECT_STREQ(c.units->GetLabel(), c.label);
        EXPECT_EQ(c.units->IsFrequency(), c.isFrequency) << c.label;
        addresses.insert(c.units);
    }
    EXPECT_EQ(addresses.size(), 10u) << "each unit has its own instance";
}

TEST(DisplayUnits, ToDisplay)
{
    const struct {
        const DQPropertyUnits* units;
        double stored;
        double shown;
        double tolerance;
    } cases[] = {
        {&DQFrequencyUnitsInstance, 440.0, 440.0, 0.0},
        {&DQVolumeUnitsInstance, 0.7, 0.7, 0.0},
        {&DQGainUnitsInstance, 1.0, 0.0, 0.0},
        {&DQGainUnitsInstance, 0.5, -6.0206, 1e-4},
        {&DQGainUnitsInstance, 2.0, 6.0206, 1e-4},
        {&DQGainUnitsInstance, 0.0, -192.0, 0.0},
        {&DQGainUnitsInstance, -0.5, -192.0, 0.0},  // no logarithm of a negative factor
        {&DQDecibelUnitsInstance, -12.5, -12.5, 0.0},
        {&DQAbstractUnitsInstance, 3.25, 3.25, 0.0},
        {&DQFractionUnitsInstance, 0.25, 25.0, 0.0},
        {&DQTimeMillisecondsUnitsInstance, 12.0, 12.0, 0.0},
        {&DQTimeSecondsUnitsInstance, 2.5, 2.5, 0.0},
        {&DQPanningUnitsInstance, 0.0, -100.0, 0.0},
        {&DQPanningUnitsInstance, 0.5, 0.0, 0.0},
        {&DQPanningUnitsInstance, 1.0, 100.0, 0.0},
        {&DQTranspositionUnitsInstance, 2.0, 1200.0, 0.0},
        {&DQTranspositionUnitsInstance, 0.5, -1200.0, 0.0},
        {&DQTranspositionUnitsInstance, 1.5, 702.0, 0.0},  // 701.955 rounds up
        {&DQTranspositionUnitsInstance, 1.0, 0.0, 0.0},
    };
    // Gain shows 20 * log10(stored), so 0.5 gives -6.0206 and 2 gives +6.0206, and zero or
    // negative factors are floored at -192. Fraction multiplies by 100. Panning maps 0..1 onto
    // -100..100. Transposition shows 1200 * log2(ratio) in whole cents, so 2 gives 1200 and 0.5
    // gives -1200.
    for (const auto& c : cases)
        EXPECT_NEAR(c.units->ToDisplay(c.stored), c.shown, c.tolerance) << c.units->GetLabel() << " " << c.stored;
}

TEST(DisplayUnits, FromDisplay)
{
    const struct {
        const DQPropertyUnits* units;
        double shown;
        double stored;
        double tolerance;
    } cases[] = {
        {&DQFrequencyUnitsInstance, 440.0, 440.0, 0.0},
        {&DQVolumeUnitsInstance, 0.7, 0.7, 0.0},
        {&DQGainUnitsInstance, -6.0206, 0.5, 1e-5},
        {&DQGainUnitsInstance, 0.0, 1.0, 0.0},
        {&DQGainUnitsInstance, 20.0, 10.0, 1e-12},
        {&DQGainUnitsInstance, -kInf, 0.0, 0.0},
        {&DQDecibelUnitsInstance, -12.5, -12.5, 0.0},
        {&DQAbstractUnitsInstance, 3.25, 3.25, 0.0},
        {&DQFractionUnitsInstance, 25.0, 0.25, 1e-15},
        {&DQTimeMillisecondsUnitsInstance, 12.0, 12.0, 0.0},
        {&DQTimeSecondsUnitsInstance, 2.5, 2.5, 0.0},
        {&DQPanningUnitsInstance, -100.0, 0.0, 0.0},
        {&DQPanningUnitsInstance, 0.0, 0.5, 0.0},
        {&DQPanningUnitsInstance, 50.0, 0.75, 0.0},
        {&DQTranspositionUnitsInstance, 1200.0, 2.0, 1e-8},  // the cent ratio has twelve decimals
        {&DQTranspositionUnitsInstance, -1200.0, 0.5, 1e-8},
        {&DQTranspositionUnitsInstance, 0.0, 1.0, 0.0},
    };
    // These are the inverses: gain 10^(dB/20), so 20 dB gives 10 and -infinity gives 0. Panning
    // gives (shown / 100 + 1) / 2, so 50 gives 0.75. Transposition gives 2^(cents/1200).
    for (const auto& c : cases)
        EXPECT_NEAR(c.units->FromDisplay(c.shown), c.stored, c.tolerance) << c.units->GetLabel() << " " << c.shown;
}

TEST(DisplayUnits, Format)
{
    const struct {
        const DQPropertyUnits* units;
        double stored;
        const char* text;
    } cases[] = {
        {&DQFrequencyUnitsInstance, 440.0, "440.00 Hz"},
        {&DQFrequencyUnitsInstance, 261.6255653, "261.63 Hz"},  // rounded, not cut
        {&DQVolumeUnitsInstance, 0.5, "0.50"},
        {&DQGainUnitsInstance, 1.0, "+0.00 dB"},
        {&DQGainUnitsInstance, 0.5, "-6.02 dB"},
        {&DQGainUnitsInstance, 4.0, "+12.04 dB"},
        {&DQGainUnitsInstance, 0.0, "-oo dB"},
        {&DQGainUnitsInstance, -1.0, "-oo dB"},
        {&DQDecibelUnitsInstance, 0.0, "+0.00 dB"},
        {&DQDecibelUnitsInstance, -3.5, "-3.50 dB"},
        {&DQDecibelUnitsInstance, 6.0, "+6.00 dB"},
        {&DQAbstractUnitsInstance, 24.0, "24.00"},
        {&DQAbstractUnitsInstance, -1.5, "-1.50"},
        {&DQFractionUnitsInstance, 0.004, "0%"},
        {&DQFractionUnitsInstance, 0.005, "1%"},
        {&DQFractionUnitsInstance, 0.5, "50%"},
        {&DQFractionUnitsInstance, 1.0, "100%"},
        {&DQFractionUnitsInstance, -0.006, "-1%"},
        {&DQTimeMillisecondsUnitsInstance, 12.0, "12.000000 ms"},
        {&DQTimeSecondsUnitsInstance, 1.5, "1.500000 secs"},
        {&DQPanningUnitsInstance, 0.0, "< 100%"},
        {&DQPanningUnitsInstance, 0.25, "<  50%"},
        {&DQPanningUnitsInstance, 0.499, "<   1%"},
        {&DQPanningUnitsInstance, 0.5, "  ><  "},
        {&DQPanningUnitsInstance, 0.502, "  ><  "},  // 100.4 truncates to the centre
        {&DQPanningUnitsInstance, 0.506, "  1% >"},
        {&DQPanningUnitsInstance, 0.75, " 50% >"},
        {&DQPanningUnitsInstance, 1.0, "100% >"},
        {&DQTranspositionUnitsInstance, 1.5, "702 cents"},
        {&DQTranspositionUnitsInstance, 2.0, "1200 cents"},
        {&DQTranspositionUnitsInstance, 0.5, "-1200 cents"},
        {&DQTranspositionUnitsInstance, 1.0, "0 cents"},
    };
    // Gain and decibel print a plus sign from zero up; a gain of 0 or below prints -oo. Fraction
    // rounds to whole percents with halves going up, so 0.005 gives 1% and 0.004 gives 0%. Panning
    // multiplies by 200 and truncates, then shows the distance from 100 toward < or > in six
    // characters, so 0.499 gives 99.8, then 99, then "<   1%". The seconds text says "secs" while
    // the seconds label says "sec(s)".
    for (const auto& c : cases) EXPECT_EQ(c.units->Format(c.stored), c.text) << c.units->GetLabel() << " " << c.stored;
}

TEST(DisplayUnits, WidestText)
{
    const struct {
        const DQPropertyUnits* units;
        double minimum, maximum;
        const char* text;
    } cases[] = {
        {&DQFrequencyUnitsInstance, 20.0, 500.0, "500.00 Hz"},
        {&DQVolumeUnitsInstance, 0.0, 2.0, "2.00"},
        {&DQGainUnitsInstance, 0.0, 1.5, "+999.99 dB"},
        {&DQDecibelUnitsInstance, -60.0, 12.0, "-60.00 dB"},   // the minimum is the larger magnitude
        {&DQDecibelUnitsInstance, -6.0, 24.0, "-24.00 dB"},    // the maximum, printed negative
        {&DQDecibelUnitsInstance, -24.0, 24.0, "-24.00 dB"},
        {&DQAbstractUnitsInstance, 1.0, 24.0, "24.00"},
        {&DQFractionUnitsInstance, 0.0, 0.95, "100%"},
        {&DQTimeMillisecondsUnitsInstance, 1.0, 2000.0, "2000.000000 ms"},
        {&DQTimeSecondsUnitsInstance, 0.0, 10.0, "10.000000 secs"},
        {&DQPanningUnitsInstance, 0.0, 1.0, "< 999%"},
        {&DQTranspositionUnitsInstance, 0.5, 2.0, "-1200 cents"},  // a tie goes to the minimum
        {&DQTranspositionUnitsInstance, 0.25, 2.0, "-2400 cents"},
        {&DQTranspositionUnitsInstance, 0.5, 4.0, "2400 cents"},
        {&DQTranspositionUnitsInstance, 1.0, 2.0, "1200 cents"},
        {&DQTranspositionUnitsInstance, 2.0, 4.0, "2400 cents"},  // a minimum above 1 is not inverted
    };
    // Decibel prints the larger magnitude of the two ends as a negative. Transposition compares a
    // minimum below 1 by its inverse: 0.25 counts as 4 (2400 cents) against 2 (1200), so "-2400
    // cents" wins. Gain on 0..1.5, panning on 0..1 and fraction up to 0.95 give fixed texts rather
    // than a range end.
    for (const auto& c : cases)
        EXPECT_EQ(c.units->GetWidestText(c.minimum, c.maximum), c.text)
            << c.units->GetLabel() << " " << c.minimum << ".." << c.maximum;
}

// Values a broken file or a wild caller could hand over: each gives a readable text, no crash and
// no undefined conversion to an integer.
TEST(DisplayUnits, NonFiniteAndOutOfDomainValues)
{
    const struct {
        const DQPropertyUnits* units;
        double stored;
        const char* text;
    } cases[] = {
        {&DQFrequencyUnitsInstance, kInf, "oo Hz"},
        {&DQFrequencyUnitsInstance, -kInf, "-oo Hz"},
        {&DQVolumeUnitsInstance, kNaN, "nan"},
        {&DQGainUnitsInstance, kNaN, "nan dB"},
        {&DQGainUnitsInstance, kInf, "+oo dB"},
        {&DQGainUnitsInstance, -kInf, "-oo dB"},
        {&DQDecibelUnitsInstance, kInf, "+oo dB"},
        {&DQFractionUnitsInstance, kNaN, "nan%"},
        {&DQFractionUnitsInstance, 1e12, "100000000000000%"},  // far beyond the int range, still exact
        {&DQTimeSecondsUnitsInstance, kNaN, "nan secs"},
        {&DQPanningUnitsInstance, kNaN, "nan%"},
        {&DQPanningUnitsInstance, kInf, " oo% >"},
        {&DQPanningUnitsInstance, -kInf, "<  oo%"},
        {&DQPanningUnitsInstance, 1e10, "1999999999900% >"},
        {&DQTranspositionUnitsInstance, 0.0, "-oo cents"},   // a ratio of 0 is infinitely far down
        {&DQTranspositionUnitsInstance, -1.0, "nan cents"},  // a negative ratio has no pitch
        {&DQTranspositionUnitsInstance, kNaN, "nan cents"},
        {&DQTranspositionUnitsInstance, kInf, "oo cents"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.units->Format(c.stored), c.text) << c.units->GetLabel() << " " << c.stored;

    // A ratio of 0 shows as minus infinity and a negative ratio as NaN, matching the "-oo cents"
    // and "nan cents" texts above.
    EXPECT_EQ(DQTranspositionUnitsInstance.ToDisplay(0.0), -kInf);
    EXPECT_TRUE(std::isnan(DQTranspositionUnitsInstance.ToDisplay(-2.0)));
    EXPECT_TRUE(std::isnan(DQGainUnitsInstance.ToDisplay(kNaN)));
    // With a minimum of 0, the minimum's -oo text wins; with a negative minimum, whose text is
    // nan, the maximum's 1200 cents is chosen.
    EXPECT_EQ(DQTranspositionUnitsInstance.GetWidestText(0.0, 2.0), "-oo cents") << "no division by zero";
    EXPECT_EQ(DQTranspositionUnitsInstance.GetWidestText(-1.0, 2.0), "1200 cents");

    // Each unit in kAll is run over NaN, both infinities, plus and minus 1e300 and both signed
    // zeros, through Format and a one-value range in GetWidestText; only non-empty results are
    // required.
    for (const auto& u : kAll) {
        for (double v : {kNaN, kInf, -kInf, 1e300, -1e300, 0.0, -0.0}) {
            EXPECT_FALSE(u.units->Format(v).empty()) << u.name << " " << v;
            EXPECT_FALSE(u.units->GetWidestText(v, v).empty()) << u.name << " " << v;
        }
    }
}

TEST(DisplayUnits, LongestTextsAreWholeStrings)
{
    // The widest time text has 309 integer digits; nothing is cut to a buffer.
    const std::string ms = DQTimeMillisecondsUnitsInstance.GetWidestText(0.0, 1.7e308);
    // The length is 309 digits, a point, six decimals and " ms". The stored double lies just below
    // 1.7e308, so its exact expansion begins with 169.
    EXPECT_EQ(ms.size(), 309u + 1 + 6 + 3);
    EXPECT_EQ(ms.substr(0, 3), "169");
    EXPECT_EQ(ms.substr(ms.size() - 10), ".000000 ms");
}

} // namespace
