/*
 * Table-driven tests for the note formatting helpers: numbers printed with cut decimals, seconds
 * labels, note names with one octave per twelve notes, and conversions between note numbers and
 * frequencies. They pin down what zero, negative, NaN and infinite inputs give. Each loop streams
 * the failing input into the assertion message.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "DQNoteFormatting.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NoteFormatting, FormatDecimals)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {261.6255653, 2, "261.62"},  // cut, not rounded
        {440.0, 2, "440.00"},
        {440.0, 5, "440.00"},        // ".00" whatever the decimals asked for
        {1.5, 2, "1.5"},             // fewer decimals stay as they are
        {-3.14159, 3, "-3.141"},
        {0.1 + 0.2, 2, "0.3"},       // ten significant digits hide the binary tail
        {1234567.891, 1, "1234567.8"},
        {0.0, 2, "0.00"},
        {261.6, 0, "261"},           // no decimals: no point either
        {261.6, -3, "261"},
        // Scientific texts are cut in their mantissa and keep the exponent.
        {1e15, 2, "1.00e+15"},
        {12345678901.0, 2, "1.23e+10"},
        {1.234567891e-7, 2, "1.23e-07"},
        {std::nan(""), 2, "nan"},
        {kInf, 2, "oo"},
        {-kInf, 2, "-oo"},
    };
    // Decimals are truncated: 261.6255653 at 2 decimals gives 261.62, not 261.63.
    for (const auto& c : cases) EXPECT_EQ(FormatDecimals(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(NoteFormatting, FormatSeconds)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3.0, "3.00 (sec)"}, {12.3456, "12.34 (sec)"}, {0.5, "0.5 (sec)"}, {185.0, "185.00 (sec)"},
    };
    // The number is cut to two decimals as FormatDecimals does: 12.3456 gives 12.34 and 0.5 stays
    // 0.5.
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
}

TEST(NoteFormatting, NoteNames)
{
    const struct {
        int note;
        const char* name;
    } cases[] = {
        {0, "c0"},    {11, "b0"},   {36, "c3"},    {60, "c5"},   {61, "c#5"}, {69, "a5"}, {70, "a#5"},
        {127, "g10"}, {-1, "b-1"},  {-12, "c-1"},  {-13, "b-2"},
        {INT_MAX, "g178956970"}, {INT_MIN, "e-178956971"},
    };
    // Octaves use floor division by 12, so -1 gives b-1; INT_MIN, which is -2147483648, floors to
    // octave -178956971 with remainder 4, which is e.
    for (const auto& c : cases) EXPECT_EQ(NoteNumberToName(c.note), c.name) << c.note;
}

TEST(NoteFormatting, NoteFrequencies)
{
    const struct {
        int note;
        double hz;
        double tolerance;
    } cases[] = {
        {0, 8.1758, 1e-9}, {12, 16.3516, 1e-9}, {69, 440.0, 1e-4}, {81, 880.0, 2e-4}, {-12, 4.0879, 1e-9},
    };
    // Note 69 is 440 Hz and each 12 notes double the frequency, so 81 is 880 Hz.
    for (const auto& c : cases) EXPECT_NEAR(NoteNumberToFrequency(c.note), c.hz, c.tolerance) << c.note;

    // Every note in the range must survive the round trip through its frequency.
    for (int n = -48; n <= 160; ++n) ASSERT_EQ(FrequencyToNoteNumber(NoteNumberToFrequency(n)), n);
}

TEST(NoteFormatting, FrequencyToNoteNumber)
{
    const double below = NoteNumberToFrequency(-2) * std::pow(2.0, 0.4 / 12.0);  // note -1.6
    const struct {
        double hz;
        int note;
    } cases[] = {
        {440.0, 69}, {452.0, 69}, {454.0, 70}, {8.1758, 0}, {8.3, 0},
        {below, -2},  // nearest note below 0 too, not rounded toward zero
        {0.0, 0}, {-5.0, 0}, {std::nan(""), 0},  // no note for these
        {kInf, INT_MAX}, {1e300, 11923}, {1e-300, -11995},
    };
    // 452 Hz rounds to 69 and 454 Hz to 70, because the halfway point between the two notes lies
    // between them.
    for (const auto& c : cases) EXPECT_EQ(FrequencyToNoteNumber(c.hz), c.note) << c.hz;
}

TEST(NoteFormatting, FrequencyToNearestNoteInTune)
{
    const struct {
        double hz;
        int note;
        bool inTune;
    } cases[] = {
        {440.0, 69, true}, {440.2, 69, true}, {439.8, 69, true}, {441.0, 69, false}, {439.0, 69, false},
        {261.6255653, 60, true}, {0.0, 0, false}, {-440.0, 0, false}, {std::nan(""), 0, false}, {kInf, INT_MAX, false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite value catches a call that leaves the flag unset.
        bool inTune = !c.inTune;
        // 440.2 and 439.8 Hz count as in tune for note 69; 441 and 439 Hz do not.
        EXPECT_EQ(FrequencyToNearestNote(c.hz, inTune), c.note) << c.hz;
        EXPECT_EQ(inTune, c.inTune) << c.hz;
    }
}

} // namespace
