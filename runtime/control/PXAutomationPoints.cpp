/*
 * Evaluates automation lists of time-ordered points and reads and writes them as text. Value
 * lookups share one routine that takes the first or last point outside the list's span and
 * otherwise binary-searches the bracketing pair, which each caller uses as a step or a linear
 * blend; preset lookups instead report a point crossed between two times. Reading and writing go
 * through shared list helpers with one lambda per point type, each point written as braces around
 * a time and its value.
 */
#include "PXAutomationPoints.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "PXTextFormat.h"

namespace {

// The index i of the point pair that brackets `t` strictly inside the list's span, with
// p[i].time < t <= p[i + 1].time; the caller has handled t at or outside the first and last
// point, so the pair's time span is never zero. A binary search over the ordered list: the first
// inner point not earlier than t ends the pair.
template <class Point>
size_t BracketIndex(const std::vector<Point>& p, double t) noexcept
{
    // The search skips the first and last points: t lies strictly inside, so the pair can start no
    // earlier than the first point and end no later than the last.
    const auto end = std::lower_bound(p.begin() + 1, p.end() - 1, t,
                                      [](const Point& point, double time) { return point.time < time; });
    // With times {0, 2, 5} and t = 3, no inner point is at or after 3, so the search stops at the
    // last point and the pair is index 1, from 2 to 5.
    return static_cast<size_t>(end - p.begin()) - 1;
}

// First point, last point, or the bracketing pair with its interpolation fraction. A NaN time
// counts as before the first point.
template <class Point, class First, class Last, class Between>
void Lookup(const std::vector<Point>& p, double t, First first, Last last, Between between) noexcept
{
    if (!(t > p.front().time)) {
        first(p.front());
    } else if (t >= p.back().time) {
        last(p.back());
    } else {
        const size_t i = BracketIndex(p, t);
        // A fraction above 0 and up to 1 within the pair; in the example above, (3 - 2) / (5 - 2)
        // = 1/3.
        const double f = (t - p[i].time) / (p[i + 1].time - p[i].time);
        between(p[i], p[i + 1], f);
    }
}

template <class Point, class WriteValue>
void Write(std::ostream& out, const std::vector<Point>& list, WriteValue writeValue)
{
    const PXClassicNumberFormat format(out);
    PXWriteList(out, list, [&](std::ostream& o, const Point& p) {
        o << '{' << p.time << ", ";
        writeValue(o, p);
        o << '}';
    });
}

template <class Point, class ReadValue>
bool Read(std::istream& in, std::vector<Point>& list, PXTimepointOrder order, ReadValue readValue)
{
    bool whole;
    {
        // The format object is scoped to parsing and is gone before the list is ordered.
        const PXClassicNumberFormat format(in);
        whole = PXReadList(in, list, [&](std::istream& i, Point& p) {
            PXSkipPunctuation(i) >> p.time;
            PXSkipPunctuation(i);
            readValue(i, p);
            PXSkipPunctuation(i);
            return static_cast<bool>(i);
        });
    }
    // Ordering runs even when reading stopped early, so the points already read are ordered too.
    if (order == PXTimepointOrder::Now) OrderTimepoints(list);
    return whole;
}

}  // namespace

bool BoolValueAt(const std::vector<PXBoolTimepoint>& list, double t) noexcept
{
    if (list.empty()) return false;
    bool value = false;
    const auto take = [&](const PXBoolTimepoint& p) { value = p.value; };
    // Between points the value holds the earlier point's setting: a step, not a blend.
    Lookup(list, t, take, take, [&](const PXBoolTimepoint& p, const PXBoolTimepoint&, double) { value = p.value; });
    return value;
}

double DoubleValueAt(const std::vector<PXDoubleBreakpoint>& list, double t) noexcept
{
    if (list.empty()) return 0.0;
    double value = 0.0;
    const auto take = [&](const PXDoubleBreakpoint& p) { value = p.value; };
    Lookup(list, t, take, take, [&](const PXDoubleBreakpoint& a, const PXDoubleBreakpoint& b, double f) {
        // Linear blend: values 10 and 40 at f = 1/3 give 20.
        value = (b.value - a.value) * f + a.value;
    });
    return value;
}

void RangeValueAt(const std::vector<PXRangeBreakpoint>& list, double t, float& low, float& high) noexcept
{
    if (list.empty()) {
        low = high = 0.0f;
        return;
    }
    const auto take = [&](const PXRangeBreakpoint& p) {
        low = p.low;
        high = p.high;
    };
    Lookup(list, t, take, take, [&](const PXRangeBreakpoint& a, const PXRangeBreakpoint& b, double f) {
        // Both ends blend separately in double and are then narrowed to float.
        low = static_cast<float>((b.low - a.low) * f + a.low);
        high = static_cast<float>((b.high - a.high) * f + a.high);
    });
}

int PresetPassedBetween(const std::vector<PXPresetTimepoint>& list, double last, double t) noexcept
{
    // The first point later than t splits the list.
    const auto later = std::upper_bound(list.begin(), list.end(), t,
                                        [](double time, const PXPresetTimepoint& p) { return time < p.time; });
    if (later == list.begin()) return -1;  // no point at or before t
    const PXPresetTimepoint& atOrBefore = *std::prev(later);
    // Moving forward, the point counts only when it lies after last: with points at 1 and 3, last
    // = 2 and t = 4 give the preset at 3, but last = 3.5 gives -1, and a point exactly at last is
    // not reported again.
    if (t > last) return atOrBefore.time > last ? atOrBefore.preset : -1;
    // Moving backward, the preset in force at t is reported even when no point lies between the
    // two times.
    if (t < last) return atOrBefore.preset;
    return -1;
}

void WriteTimepoints(std::ostream& out, const std::vector<PXPresetTimepoint>& list)
{
    Write(out, list, [](std::ostream& o, const PXPresetTimepoint& p) { o << p.preset; });
}

void WriteTimepoints(std::ostream& out, const std::vector<PXBoolTimepoint>& list)
{
    // Booleans are written as 1 or 0.
    Write(out, list, [](std::ostream& o, const PXBoolTimepoint& p) { o << (p.value ? 1 : 0); });
}

void WriteTimepoints(std::ostream& out, const std::vector<PXIntegerBreakpoint>& list)
{
    Write(out, list, [](std::ostream& o, const PXIntegerBreakpoint& p) { o << p.value; });
}

void WriteTimepoints(std::ostream& out, const std::vector<PXDoubleBreakpoint>& list)
{
    Write(out, list, [](std::ostream& o, const PXDoubleBreakpoint& p) { o << p.value; });
}

void WriteTimepoints(std::ostream& out, const std::vector<PXRangeBreakpoint>& list)
{
    Write(out, list, [](std::ostream& o, const PXRangeBreakpoint& p) {
        // A range value is its own braced pair, so a point reads "{time, {low, high}}".
        o << '{' << static_cast<double>(p.low) << ", " << static_cast<double>(p.high) << '}';
    });
}

bool ReadTimepoints(std::istream& in, std::vector<PXPresetTimepoint>& list, PXTimepointOrder order)
{
    return Read(in, list, order, [](std::istream& i, PXPresetTimepoint& p) { i >> p.preset; });
}

bool ReadTimepoints(std::istream& in, std::vector<PXBoolTimepoint>& list, PXTimepointOrder order)
{
    // Any nonzero integer reads as true.
    return Read(in, list, order, [](std::istream& i, PXBoolTimepoint& p) {
        int value = 0;
        i >> value;
        p.value = value != 0;
    });
}

bool ReadTimepoints(std::istream& in, std::vector<PXIntegerBreakpoint>& list, PXTimepointOrder order)
{
    return Read(in, list, order, [](std::istream& i, PXIntegerBreakpoint& p) { i >> p.value; });
}

bool ReadTimepoints(std::istream& in, std::vector<PXDoubleBreakpoint>& list, PXTimepointOrder order)
{
    return Read(in, list, order, [](std::istream& i, PXDoubleBreakpoint& p) { i >> p.value; });
}

bool ReadTimepoints(std::istream& in, std::vector<PXRangeBreakpoint>& list, PXTimepointOrder order)
{
    return Read(in, list, order, [](std::istream& i, PXRangeBreakpoint& p) {
        // Punctuation is skipped before each end and after the pair's closing brace.
        PXSkipPunctuation(i) >> p.low;
        PXSkipPunctuation(i) >> p.high;
        PXSkipPunctuation(i);
    });
}
