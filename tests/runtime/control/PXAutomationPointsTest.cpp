/*
 * Tests the sorted time-point helpers: insertion after every point of equal or earlier time,
 * stepped boolean lookup, linear interpolation of doubles and of low/high ranges, and the
 * brace-list text format with its round trip and its recovery from malformed input. The reference
 * namespace adds plain linear scans, and a randomized test checks DoubleValueAt and
 * PresetPassedBetween against them. Values, Written and ExpectRoundTrip reduce lists to plain
 * value vectors or strings, so expectations compare those rather than point structs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PXAutomationPoints.h"

namespace {

// Keeps only the values, in list order, so a test can see where an inserted or read point landed
// from its value alone.
std::vector<double> Values(const std::vector<PXDoubleBreakpoint>& list)
{
    std::vector<double> v;
    for (const auto& p : list) v.push_back(p.value);
    return v;
}

TEST(InsertTimepoint, GoesAfterEveryPointOfEqualOrEarlierTime)
{
    // Two points share time 10, so the cases show an insert at 10 going after both. For example
    // {10, 9} returns index 3 and gives the order 1, 2, 3, 9, 4, while {0, 9} lands after the
    // point at time 0.
    const std::vector<PXDoubleBreakpoint> base = {{0, 1}, {10, 2}, {10, 3}, {20, 4}};
    const struct {
        std::vector<PXDoubleBreakpoint> list;
        PXDoubleBreakpoint point;
        int index;
        std::vector<double> order;
    } cases[] = {
        {{}, {5, 9}, 0, {9}},
        {base, {30, 9}, 4, {1, 2, 3, 4, 9}},
        {base, {20, 9}, 4, {1, 2, 3, 4, 9}},
        {base, {10, 9}, 3, {1, 2, 3, 9, 4}},
        {base, {0, 9}, 1, {1, 9, 2, 3, 4}},
        {base, {-1, 9}, 0, {9, 1, 2, 3, 4}},
        {base, {15, 9}, 3, {1, 2, 3, 9, 4}},
    };
    for (const auto& c : cases) {
        auto list = c.list;
        EXPECT_EQ(InsertTimepoint(list, c.point), c.index) << "time " << c.point.time;
        EXPECT_EQ(Values(list), c.order) << "time " << c.point.time;
    }

    // A second point type takes the same insert rule: 48 goes before the earlier 96 at index 0,
    // which pushes preset 3 to index 1.
    std::vector<PXPresetTimepoint> presets;
    EXPECT_EQ(InsertTimepoint(presets, {96, 3}), 0);
    EXPECT_EQ(InsertTimepoint(presets, {48, 1}), 0);
    EXPECT_EQ(presets[1].preset, 3);
}

TEST(BoolValueAt, StepsAfterInnerPointsAndHoldsAtTheEnds)
{
    // Inner points take effect only after their time: at 10 the value is still true and at 10.5 it
    // is false. The last point takes effect at its own time (20 gives true). Before the first
    // point, and for NaN, the first point's value holds.
    const std::vector<PXBoolTimepoint> list = {{0, true}, {10, false}, {20, true}};
    const struct {
        double t;
        bool value;
    } cases[] = {
        {-5, true}, {0, true}, {5, true}, {10, true}, {10.5, false}, {19.9, false}, {20, true}, {25, true},
        {std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(BoolValueAt(list, c.t), c.value) << "t " << c.t;
    // An empty list reads false, and a single point holds its value on both sides of its time.
    EXPECT_FALSE(BoolValueAt({}, 3));
    EXPECT_FALSE(BoolValueAt({{5, false}}, 6));
    EXPECT_TRUE(BoolValueAt({{5, true}}, 4));
}

TEST(DoubleValueAt, InterpolatesBetweenPointsWithoutDividingByAZeroSpan)
{
    // Worked case: for {0,2},{10,4},{20,0} at 15 the fraction is 0.5, so the value is 4 + (0 −
    // 4)·0.5 = 2. For equal times the first point of a run answers at that exact time and the
    // later one just after it: 1 at 10, then 5 at 10.5.
    const struct {
        std::vector<PXDoubleBreakpoint> list;
        double t;
        double value;
    } cases[] = {
        {{{0, 0}, {10, 1}}, 5, 0.5},
        {{{0, 0}, {10, 1}}, 20, 1},
        {{{0, 0}, {10, 1}}, -1, 0},
        {{{0, 0}, {10, 1}}, 10, 1},
        {{{0, 2}, {10, 4}, {20, 0}}, 10, 4},
        {{{0, 2}, {10, 4}, {20, 0}}, 15, 2},
        // Two points at time 10: just after it the later one's value holds.
        {{{0, 0}, {10, 1}, {10, 5}, {20, 5}}, 10, 1},
        {{{0, 0}, {10, 1}, {10, 5}, {20, 5}}, 10.5, 5},
        {{{0, 0}, {0, 8}, {10, 8}}, 0, 0},
        {{{0, 0}, {0, 8}, {10, 8}}, 1e-9, 8},
        {{{0, 0}, {10, 10}, {10, 10}}, 10, 10},
        {{{7, 3}}, 100, 3},
        {{}, 4, 0},
    };
    for (const auto& c : cases) {
        const double v = DoubleValueAt(c.list, c.t);
        // A zero-length span would divide by zero and give a NaN or infinite result, so every case
        // must also be finite.
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, c.value) << "t " << c.t << " over " << c.list.size() << " points";
    }
}

TEST(RangeValueAt, InterpolatesLowAndHighWithOneFraction)
{
    // Both ends use one fraction. At 2.5 the fraction is 0.25, so low is 0 + 0.5·0.25 = 0.125 and
    // high is 1 − 0.5·0.25 = 0.875. At 10 the last of the two equal-time points answers, as it
    // does at the end of a double list.
    const std::vector<PXRangeBreakpoint> list = {{0, 0.0f, 1.0f}, {10, 0.5f, 0.5f}, {10, 0.2f, 0.4f}};
    const struct {
        double t;
        float low, high;
    } cases[] = {{-3, 0.0f, 1.0f}, {5, 0.25f, 0.75f}, {2.5, 0.125f, 0.875f}, {10, 0.2f, 0.4f}};
    for (const auto& c : cases) {
        // Starting both outputs at −1 makes a case that leaves them unwritten fail.
        float low = -1, high = -1;
        RangeValueAt(list, c.t, low, high);
        EXPECT_FLOAT_EQ(low, c.low) << "t " << c.t;
        EXPECT_FLOAT_EQ(high, c.high) << "t " << c.t;
    }
}

template <class Point>
std::string Written(const std::vector<Point>& list)
{
    std::ostringstream out;
    WriteTimepoints(out, list);
    return out.str();
}

// Appending "42" and reading it afterwards shows the reader stops right at the end of the list
// text, so a caller can read further fields from the same stream.
template <class Point>
void ExpectRoundTrip(const std::vector<Point>& list, const std::string& text)
{
    EXPECT_EQ(Written(list), text);
    std::istringstream in(text + "42");
    std::vector<Point> read;
    EXPECT_TRUE(ReadTimepoints(in, read)) << text;
    EXPECT_EQ(Written(read), text);
    int after = 0;
    EXPECT_TRUE(in >> after) << "the stream stands right after the list";
    EXPECT_EQ(after, 42);
}

TEST(TimepointText, EveryPointTypeRoundTrips)
{
    ExpectRoundTrip<PXPresetTimepoint>({{0, 0}, {96, 3}}, "{ {0, 0}, {96, 3} } ");
    ExpectRoundTrip<PXBoolTimepoint>({{0, true}, {12.5, false}}, "{ {0, 1}, {12.5, 0} } ");
    ExpectRoundTrip<PXIntegerBreakpoint>({{48, -2}}, "{ {48, -2} } ");
    // Doubles are written with six significant digits, so 1/3 becomes 0.333333. The read-back is
    // compared as text, so only the written form has to survive.
    ExpectRoundTrip<PXDoubleBreakpoint>({{24, 440}, {48, 1.0 / 3}, {1e+06, -0.001}},
                                        "{ {24, 440}, {48, 0.333333}, {1e+06, -0.001} } ");
    // Range points nest low and high in their own inner braces.
    ExpectRoundTrip<PXRangeBreakpoint>({{0, 0.25f, 0.75f}, {96, -1.0f, 2.5f}}, "{ {0, {0.25, 0.75}}, {96, {-1, 2.5}} } ");
    // An empty list still writes both braces, with two spaces between them.
    ExpectRoundTrip<PXDoubleBreakpoint>({}, "{  } ");
}

TEST(TimepointText, UnsortedPointsAreSortedStablyAfterThoseAlreadyThere)
{
    // The list already holds {10, -1}. Read points are merged in time order with that point kept
    // before the read ones at time 10, and the read points at 10 keep their text order: 0, 4, -1,
    // 1, 3, 2.
    std::istringstream in("{ {20, 2}, {10, 1}, {10, 3}, {0, 0},{5,4} } ");
    std::vector<PXDoubleBreakpoint> list = {{10, -1}};
    EXPECT_TRUE(ReadTimepoints(in, list));
    EXPECT_EQ(Values(list), (std::vector<double>{0, 4, -1, 1, 3, 2}));
}

TEST(TimepointText, MalformedTextStopsWithThePointsReadSoFar)
{
    // "whole" is the return value and "values" are the points kept. "streamGood" tells whether the
    // stream is left usable: a non-list leaves it good after taking only the first token, while
    // cut-off text fails it.
    const struct {
        std::string text;
        bool whole;
        std::vector<double> values;
        bool streamGood;
    } cases[] = {
        {"{ {0, 1}, {5", false, {1}, false},           // cut inside a point
        {"{ {0, 1}, {5, 2}", false, {1, 2}, false},    // no closing brace
        {"{ {0, 1}, {x, 2} }", false, {1}, false},
        {"{ {0, 1} {5, 2} }", true, {1, 2}, true},     // a missing comma is passed over
        {"{ {3, 1}, {1, 2}, {2", false, {2, 1}, false}, // what was read is still sorted
        {"x { {0, 1} }", false, {}, true},              // not a list: only the "x" is taken
        {"", false, {}, false},
        {"{", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        std::vector<PXDoubleBreakpoint> list;
        EXPECT_EQ(ReadTimepoints(in, list), c.whole);
        EXPECT_EQ(Values(list), c.values);
        EXPECT_EQ(static_cast<bool>(in), c.streamGood);
    }
}

// The lookups against a plain scan of the list from its start, over lists with runs of equal
// times, at every point's own time, between points and beyond both ends.
namespace reference {

// Moves forward while the next point's time is below t, so it stops at the first i whose next
// point is at or after t. The cap keeps i + 1 inside the list. DoubleAt reaches this only after
// its end checks, that is with two or more points and t strictly inside.
template <class Point>
size_t Bracket(const std::vector<Point>& p, double t)
{
    size_t i = 0;
    while (i < p.size() - 2 && p[i + 1].time < t) ++i;
    return i;
}

// NaN fails t > front, so it takes the first value. Bracket only moves past points with time below
// t, so p[i].time < t <= p[i+1].time and the span is never zero. Example for
// {0,0},{10,1},{10,5},{20,5}: at 10, i = 0 and f = 1, giving 1; at 10.5, i = 2, giving 5.
double DoubleAt(const std::vector<PXDoubleBreakpoint>& p, double t)
{
    if (p.empty()) return 0.0;
    if (!(t > p.front().time)) return p.front().value;
    if (t >= p.back().time) return p.back().value;
    const size_t i = Bracket(p, t);
    const double f = (t - p[i].time) / (p[i + 1].time - p[i].time);
    return (p[i + 1].value - p[i].value) * f + p[i].value;
}

// Moving forward, it returns the last-listed preset whose time lies in (last, t]. Moving back, it
// returns the last-listed preset at or before t. With no move, no match or a NaN comparison it
// returns −1.
int PresetPassed(const std::vector<PXPresetTimepoint>& points, double last, double t)
{
    if (t > last) {
        for (size_t k = points.size(); k-- > 0;)
            if (points[k].time > last && points[k].time <= t) return points[k].preset;
    } else if (t < last) {
        for (size_t k = points.size(); k-- > 0;)
            if (points[k].time <= t) return points[k].preset;
    }
    return -1;
}

}  // namespace reference

TEST(PointLookup, FindsWhatAScanFromTheStartFinds)
{
    // A fixed seed makes any failure reproduce with the same lists.
    std::mt19937 random(33);
    for (int size : {1, 2, 3, 4, 7, 16, 100}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<PXDoubleBreakpoint> doubles;
            std::vector<PXPresetTimepoint> presets;
            double time = std::uniform_int_distribution<int>(-5, 5)(random);
            for (int k = 0; k < size; ++k) {
                // Steps of 0, 12 or 24 give runs of equal times, the case most likely to trip a
                // binary search.
                time += std::uniform_int_distribution<int>(0, 2)(random) * 12.0;  // zero steps: equal times
                doubles.push_back({time, std::uniform_real_distribution<double>(-1, 1)(random)});
                presets.push_back({time, k % 20});
            }
            // The probe times include −infinity, a time past the end and NaN. The loop below adds
            // each point's own time, a time 5 before it and a time 0.5 after it.
            std::vector<double> times = {-std::numeric_limits<double>::infinity(), time + 100.0,
                                         std::numeric_limits<double>::quiet_NaN()};
            for (const auto& p : doubles) {
                times.push_back(p.time);
                times.push_back(p.time - 5.0);
                times.push_back(p.time + 0.5);
            }
            for (double t : times) {
                const double expected = reference::DoubleAt(doubles, t);
                const double got = DoubleValueAt(doubles, t);
                // NaN never equals NaN, so both results being NaN counts as agreement.
                EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
                    << "size " << size << " t " << t << ": " << got << " vs " << expected;
                // Every probe time is paired with every other as "last", which covers forward
                // moves, backward moves and no move.
                for (double last : times)
                    EXPECT_EQ(PresetPassedBetween(presets, last, t), reference::PresetPassed(presets, last, t))
                        << "size " << size << " from " << last << " to " << t;
            }
        }
    }
}

}  // namespace
