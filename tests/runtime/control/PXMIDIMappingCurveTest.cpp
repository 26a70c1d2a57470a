/*
 * Tests PXMIDIMappingCurve, which maps a 14-bit MIDI input onto an output through its points, with
 * 16384 as the top input. The tests cover evaluation at and between points, clamping at both ends,
 * steps at repeated inputs, and staying within the outputs for any point list. They also cover the
 * text round trip, the fallback to the default curve when text breaks the curve's rules, and text
 * that is independent of the stream's locale. Curve sets points directly and Text renders a curve
 * with operator<<.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "PXAutomationPoints.h"
#include "PXMIDIMappingCurve.h"

namespace {

// Setting Points() directly skips Read's checks, so tests can build lists that Read would reject.
PXMIDIMappingCurve Curve(std::vector<MIDIMappingPoint> points)
{
    PXMIDIMappingCurve curve;
    curve.Points() = std::move(points);
    return curve;
}

std::string Text(const PXMIDIMappingCurve& curve)
{
    std::ostringstream out;
    out << curve;
    return out.str();
}

// This is what a default-constructed curve writes and what a failed Read leaves behind. Unlike
// WriteTimepoints, it has no space after the inner comma.
const std::string DefaultText = "{ {0,0}, {16384,1} } ";

TEST(PXMIDIMappingCurve, EvaluatesAtAndBetweenItsPoints)
{
    const PXMIDIMappingCurve standard;
    const PXMIDIMappingCurve inverted = Curve({{0, 1.0}, {16384, 0.0}});
    const PXMIDIMappingCurve peak = Curve({{0, 0.0}, {4096, 1.0}, {16384, 0.5}});
    const PXMIDIMappingCurve step = Curve({{0, 0.0}, {8192, 0.2}, {8192, 0.8}, {16384, 1.0}});
    const PXMIDIMappingCurve shortCurve = Curve({{0, 0.0}, {8192, 1.0}});
    // The cases show the standard curve giving x/16384 up to 16382, e.g. 16382·16/262144. Input
    // 16383 reaches the last point's output. For peak at 10240 the fraction is (10240 −
    // 4096)/12288 = 0.5, giving 1 − 0.5·0.5 = 0.75. For step at 12288 the fraction is 0.5 between
    // 0.8 and 1.0, giving 0.9.
    const struct {
        const char* name;
        const PXMIDIMappingCurve& curve;
        int32_t x;
        double value;
    } cases[] = {
        {"standard", standard, 0, 0.0},
        {"standard", standard, 8192, 0.5},
        {"standard", standard, 16382, 262112.0 / 262144.0},  // 0.99987793
        {"standard", standard, 16383, 1.0},
        {"standard", standard, 16384, 1.0},
        {"standard", standard, 1, 16.0 / 262144.0},
        {"standard", standard, -5, 0.0},
        {"inverted", inverted, 0, 1.0},
        {"inverted", inverted, 8192, 0.5},
        {"inverted", inverted, 16383, 0.0},
        {"peak", peak, 4096, 1.0},
        {"peak", peak, 2048, 0.5},
        {"peak", peak, 10240, 0.75},
        {"peak", peak, 16383, 0.5},
        // Two points on one input: the curve steps there, the later point's output from it on.
        {"step", step, 8191, 0.2 * 262112.0 / 262144.0},
        {"step", step, 8192, 0.8},
        {"step", step, 12288, 0.9},
        // Past the last point's input its output holds.
        {"short", shortCurve, 4096, 0.5},
        {"short", shortCurve, 12000, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.curve.Evaluate(c.x), c.value) << c.name << " at " << c.x;
    }
}

// Lists include repeated inputs, unsorted inputs, a first input above 0 and extreme inputs.
// Whatever the curve does with them, each value over −1…16384 must lie between the list's smallest
// and largest output.
TEST(PXMIDIMappingCurve, AnyPointListEvaluatesWithinItsOutputs)
{
    // Lists the editor or a damaged document could leave behind; none may divide by zero or
    // index outside the points.
    const std::vector<std::vector<MIDIMappingPoint>> lists = {
        {{0, 0.5}},
        {{0, 0.0}, {0, 1.0}, {0, 0.25}},
        {{0, 0.0}, {10000, 1.0}, {5000, 0.5}, {16384, 0.0}},
        {{3000, 0.3}, {16384, 0.9}},
        {{-2000000000, 0.1}, {2000000000, 0.7}},
        {{16384, 1.0}, {0, 0.0}},
    };
    for (size_t n = 0; n < lists.size(); ++n) {
        const PXMIDIMappingCurve curve = Curve(lists[n]);
        const auto [lo, hi] = std::minmax_element(lists[n].begin(), lists[n].end(),
                                                  [](const auto& a, const auto& b) { return a.output < b.output; });
        for (int32_t x = -1; x <= 16384; ++x) {
            const double v = curve.Evaluate(x);
            ASSERT_TRUE(v >= lo->output && v <= hi->output) << "list " << n << " at " << x << ": " << v;
        }
    }
    // An empty point list evaluates to 0.
    EXPECT_EQ(Curve({}).Evaluate(100), 0.0);
}

TEST(PXMIDIMappingCurve, TextRoundTrips)
{
    EXPECT_EQ(Text(PXMIDIMappingCurve()), DefaultText);
    const std::string texts[] = {
        DefaultText,
        "{ {0,0.25}, {4096,1}, {16384,-0.5} } ",
        "{ {0,0}, {8192,0.2}, {8192,0.8}, {16384,1} } ",  // equal inputs are accepted
        "{ {0,0.7265625}, {1280,0.0078125}, {16384,0.123457} } ",  // drawn points; six digits read
    };
    for (const std::string& text : texts) {
        // The trailing "7" shows Read stops right after the closing brace.
        std::istringstream in(text + "7");
        PXMIDIMappingCurve curve;
        EXPECT_TRUE(curve.Read(in)) << text;
        EXPECT_EQ(Text(curve), text);
        int after = 0;
        EXPECT_TRUE(in >> after);
        EXPECT_EQ(after, 7);
    }
    // Read also accepts text with no spaces or extra spaces around braces and commas, and
    // operator>> reads the same way, after which the curve writes in the standard spacing.
    std::istringstream spaced("{{0 , 0.5} ,{ 16384 , 1 }}");
    PXMIDIMappingCurve curve;
    spaced >> curve;
    EXPECT_EQ(Text(curve), "{ {0,0.5}, {16384,1} } ");
}

// The points are inputs k·128 with outputs k/128 for k = 0…128, and the check compares the read
// doubles for exact equality rather than comparing text.
TEST(PXMIDIMappingCurve, EveryOutputTheEditorCanDrawReadsBackExactly)
{
    std::vector<MIDIMappingPoint> points;
    for (int k = 0; k <= 128; ++k) points.push_back({k << 7, k * 0.0078125});
    PXMIDIMappingCurve curve = Curve(points);
    std::istringstream in(Text(curve));
    PXMIDIMappingCurve back;
    ASSERT_TRUE(back.Read(in));
    ASSERT_EQ(back.Points().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(back.Points()[i].output, points[i].output) << i;
}

TEST(PXMIDIMappingCurve, CurveBreakingItsInvariantReadsAsTheDefault)
{
    const std::string texts[] = {
        "{ {0,0} } ",                            // one point
        "{  } ",                                 // none
        "{ {1,0}, {16384,1} } ",                 // first input not 0
        "{ {0,0}, {9000,1}, {8000,0.5} } ",      // decreasing inputs
        "{ {0,0}, {16384",                       // cut short
        "{ {0,0}, {16384,x} } ",
        "junk",
        "",
    };
    for (const std::string& text : texts) {
        std::istringstream in(text);
        // Starting from the inverted curve shows that a failed Read replaces the old points with
        // the default, rather than leaving them unchanged.
        PXMIDIMappingCurve curve = Curve({{0, 1.0}, {16384, 0.0}});
        EXPECT_FALSE(curve.Read(in)) << text;
        EXPECT_EQ(Text(curve), DefaultText) << text;
    }
}

// A locale whose decimal separator is a comma, as many users have.
struct CommaDecimal : std::numpunct<char> {
    // With a comma decimal point, a dot thousands separator and groups of three, a writer that
    // followed the stream locale would turn 1234.5 into "1.234,5".
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(PXMIDIMappingCurve, TextUsesADotWhateverTheStreamsLocale)
{
    // The locale takes ownership of the new facet, so nothing deletes it here.
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    std::ostringstream out;
    out.imbue(comma);
    // Precision 2 would print 1234.5 as 1.2e+03, so the expected text shows both writers ignoring
    // the stream's precision as well as its locale.
    out.precision(2);
    out << Curve({{0, 0.125}, {16384, 1234.5}});
    WriteTimepoints(out, std::vector<PXDoubleBreakpoint>{{12000.5, 0.25}});
    EXPECT_EQ(out.str(), "{ {0,0.125}, {16384,1234.5} } { {12000.5, 0.25} } ");
    EXPECT_EQ(out.precision(), 2) << "the stream's own format comes back";
    // The trailing "0,5" shows the comma locale is still in force after the writers return.
    out << 0.5;
    EXPECT_TRUE(out.str().ends_with("0,5"));

    std::istringstream in(out.str());
    // The comma locale is imbued on the input too, so the readers must parse dots regardless of
    // it.
    in.imbue(comma);
    PXMIDIMappingCurve curve;
    std::vector<PXDoubleBreakpoint> points;
    EXPECT_TRUE(curve.Read(in));
    EXPECT_TRUE(ReadTimepoints(in, points));
    EXPECT_DOUBLE_EQ(curve.Points()[1].output, 1234.5);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].time, 12000.5);
}

}  // namespace
