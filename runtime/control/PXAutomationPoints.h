#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <vector>

// Automation points: values placed on the song clock (time in clock ticks, 24 per beat). A point
// list is ordered by time, never decreasing; points of equal time keep the order they came in.
// The automation editors change the lists on the user-interface thread; the controllers read them
// once per block on the audio thread.

struct PXPresetTimepoint {
    double time;     // clock ticks
    int32_t preset;  // preset index, 0..19
};

struct PXBoolTimepoint {
    double time;  // clock ticks
    bool value;
};

// Kept and saved, never played.
struct PXIntegerBreakpoint {
    double time;  // clock ticks
    int32_t value;
};

struct PXDoubleBreakpoint {
    double time;  // clock ticks
    double value;
};

struct PXRangeBreakpoint {
    double time;  // clock ticks
    float low;
    float high;
};

// Inserts `point` after every point whose time is not later than its own and returns its index.
// A point never replaces another. May allocate: user-interface thread.
template <class Point>
int InsertTimepoint(std::vector<Point>& list, const Point& point)
{
    if (list.empty() || !(list.back().time > point.time)) {
        list.push_back(point);
        return static_cast<int>(list.size() - 1);
    }
    const auto later = std::find_if(list.begin(), list.end(), [&](const Point& p) { return p.time > point.time; });
    const auto index = later - list.begin();
    list.insert(later, point);
    return static_cast<int>(index);
}

// The values the lists give at song time `t` (audio thread). Values step at each point's time, but
// at an inner point's own time the previous point still holds (only the first and the last point
// take effect at their own time); between points the double and range values are interpolated
// linearly. Before the first point the first value holds, from the last point on the last value.
// An empty list gives false, 0.0, or 0 and 0.
bool BoolValueAt(const std::vector<PXBoolTimepoint>& list, double t) noexcept;
double DoubleValueAt(const std::vector<PXDoubleBreakpoint>& list, double t) noexcept;
void RangeValueAt(const std::vector<PXRangeBreakpoint>& list, double t, float& low, float& high) noexcept;

// The preset a played preset list chooses when the song time goes from `last` to `t` (audio
// thread): going forward, the preset of the last point passed (later than `last`, not later than
// t); going back (a play from the start, a jump), the preset the list holds at t, that of its last
// point not later than t, whatever was played before. -1 when standing, when no point was passed,
// or when no point lies at or before t. A first update passes `last` = -infinity, so that every
// point up to t counts as passed, one at t included. A binary search: the list is in time order.
int PresetPassedBetween(const std::vector<PXPresetTimepoint>& list, double last, double t) noexcept;

// Text form of a point list: "{ ", the points joined by ", ", then " } ", each point written as
// {96, 3} (preset), {0, 1} (bool), {48, -2} (integer), {24, 440} (double) or {0, {0.25, 0.75}}
// (range). Numbers use "." whatever the stream's locale.
void WriteTimepoints(std::ostream& out, const std::vector<PXPresetTimepoint>& list);
void WriteTimepoints(std::ostream& out, const std::vector<PXBoolTimepoint>& list);
void WriteTimepoints(std::ostream& out, const std::vector<PXIntegerBreakpoint>& list);
void WriteTimepoints(std::ostream& out, const std::vector<PXDoubleBreakpoint>& list);
void WriteTimepoints(std::ostream& out, const std::vector<PXRangeBreakpoint>& list);

// Puts `list` in time order by a stable sort: points of equal time keep their order.
template <class Point>
void OrderTimepoints(std::vector<Point>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Point& a, const Point& b) { return a.time < b.time; });
}

// When ReadTimepoints orders the list: at once, or later by the caller with OrderTimepoints (one
// sort after many lists were appended costs n log n where a sort after each costs n squared; the
// result is the same, as the sort is stable).
enum class PXTimepointOrder { Now, Later };

// Reads a point list and appends its points to `list`, which is then put in time order
// (OrderTimepoints), so a list saved out of order plays as if its points had been inserted one by
// one. Reading stops at the first point whose numbers cannot be read (the stream is left failed) or
// at the end of input; the points before it are kept. Returns true when the whole list was read.
bool ReadTimepoints(std::istream& in, std::vector<PXPresetTimepoint>& list,
                    PXTimepointOrder order = PXTimepointOrder::Now);
bool ReadTimepoints(std::istream& in, std::vector<PXBoolTimepoint>& list,
                    PXTimepointOrder order = PXTimepointOrder::Now);
bool ReadTimepoints(std::istream& in, std::vector<PXIntegerBreakpoint>& list,
                    PXTimepointOrder order = PXTimepointOrder::Now);
bool ReadTimepoints(std::istream& in, std::vector<PXDoubleBreakpoint>& list,
                    PXTimepointOrder order = PXTimepointOrder::Now);
bool ReadTimepoints(std::istream& in, std::vector<PXRangeBreakpoint>& list,
                    PXTimepointOrder order = PXTimepointOrder::Now);
