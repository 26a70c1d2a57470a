// What the breakpoint editors share: sorted insertion and removal, the change bracket, the caption
// colour rule, the clipping of far-off vertices.
#include <gtest/gtest.h>

#include <QPalette>

#include <stdexcept>
#include <vector>

#include "EditorTestSupport.h"
#include "KWBreakpointCommon.h"

namespace {

TEST(BreakpointCommon, InsertionGoesAfterEveryPointOfEqualOrEarlierTime)
{
    struct Case {
        double time;
        int index;
    };
    // Times in the vector run 0, 0, 10, 10, 20. Time 10 goes after both points at 10, to index 4,
    // and time 20 goes to index 5. For time 100 the point at 20 is popped first, so the point is
    // appended to the end of four points and also lands at index 4.
    const Case cases[] = {{-1, 0}, {0, 2}, {5, 2}, {10, 4}, {11, 4}, {20, 5}, {100, 4}};
    for (const auto& c : cases) {
        std::vector<PXDoubleBreakpoint> points{{0, 1}, {0, 2}, {10, 3}, {10, 4}, {20, 5}};
        if (c.time > 20) points.pop_back();
        const int index = InsertPointSorted(points, PXDoubleBreakpoint{c.time, 9});
        EXPECT_EQ(index, c.index) << "t " << c.time;
        EXPECT_EQ(points[index].value, 9);
        // Every insertion must leave the times non-decreasing, so later lookups can walk the
        // vector in order.
        for (size_t i = 1; i < points.size(); ++i) EXPECT_LE(points[i - 1].time, points[i].time);
    }
    std::vector<PXRangeBreakpoint> empty;
    // An empty vector takes its first point at index 0. The same template serves range breakpoints
    // as well as value breakpoints.
    EXPECT_EQ(InsertPointSorted(empty, PXRangeBreakpoint{3, 0, 1}), 0);
}

TEST(BreakpointCommon, RemovalOutsideTheVectorDoesNothing)
{
    std::vector<PXBoolTimepoint> points{{0, true}, {5, false}};
    // Index 2 is one past the end and -1 is below it. Both calls are ignored rather than throwing.
    RemovePointAt(points, 2);
    RemovePointAt(points, -1);
    EXPECT_EQ(points.size(), 2u);
    // Removing index 0 shifts the point at time 5 to the front.
    RemovePointAt(points, 0);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].time, 5);
}

TEST(BreakpointCommon, BracketReleasesTheLockWhenTheChangeThrows)
{
    EditorLog log;
    const KWChangeCallback begin{&EditorLog::Begin, &log}, end{&EditorLog::End, &log};
    EXPECT_THROW(
        {
            KWChangeBracket change(begin, end);
            throw std::runtime_error("failed in the middle");
        },
        std::runtime_error);
    // The bracket's destructor sends End while the exception unwinds the stack. The log shows
    // exactly one begin and one end.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(log.changing);
    KWChangeBracket nothingSet(KWChangeCallback{}, KWChangeCallback{});  // no function: nothing called
}

TEST(BreakpointCommon, BracketedInsertionSwapsUnderTheLock)
{
    EditorLog log;
    std::vector<PXDoubleBreakpoint> points{{0, 1}, {10, 2}};
    const PXDoubleBreakpoint* seenInside = nullptr;
    struct Probe {
        std::vector<PXDoubleBreakpoint>* points;
        const PXDoubleBreakpoint** seen;
        EditorLog* log;
    } probe{&points, &seenInside, &log};
    // KWChangeCallback pairs a plain function with a void pointer, so this lambda captures
    // nothing. Probe carries what it needs: the vector's buffer address at the moment the lock is
    // taken, and the log to write to.
    const KWChangeCallback begin{[](void* c) {
                                     auto* p = static_cast<Probe*>(c);
                                     *p->seen = p->points->data();
                                     EditorLog::Begin(p->log);
                                 },
                                 &probe};
    const int index = InsertPointBracketed(points, PXDoubleBreakpoint{5, 3}, begin, {&EditorLog::End, &log});
    // Time 5 falls between times 0 and 10, so the point goes to index 1.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(points.size(), 3u);
    EXPECT_NE(seenInside, points.data());  // the vector still held the old buffer when the lock was taken
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"begin", "end"}));
}

TEST(BreakpointCommon, NotifyTellsWhetherTheSenderOutlivedItsHandler)
{
    auto* sender = new QObject;
    int calls = 0;
    EXPECT_TRUE(KWNotifyAlive(KWControlNotify{}, sender));
    EXPECT_TRUE(KWNotifyAlive([&](QObject*) { ++calls; }, sender));
    EXPECT_FALSE(KWNotifyAlive(
        [&](QObject* s) {
            ++calls;
            delete s;
        },
        sender));
    // There are two calls, not three. The empty handler reports the sender alive without calling
    // anything. The third handler deletes the sender, so that call returns false.
    EXPECT_EQ(calls, 2);
}

TEST(BreakpointCommon, RollOverSendsOverFromNoneAndOffWhenLeaving)
{
    KWRollOverEvents events;
    std::vector<std::string> seen;
    events.OnRollOverHandle = [&](QObject*) { seen.push_back("over"); };
    events.OnRollOffHandle = [&](QObject*) { seen.push_back("off"); };
    int index = -1;
    // Staying at -1 sends nothing, and so does repeating index 2 later on.
    KWUpdateRollOver(index, -1, events, nullptr);
    KWUpdateRollOver(index, 2, events, nullptr);
    EXPECT_EQ(index, 2);
    KWUpdateRollOver(index, 2, events, nullptr);
    KWUpdateRollOver(index, 3, events, nullptr);  // straight onto another handle: off first
    EXPECT_EQ(index, -1);
    // Only this second update reaches the new handle. A move straight from one handle to another
    // therefore takes two updates: off, then over.
    KWUpdateRollOver(index, 3, events, nullptr);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"over", "off", "over"}));
}

TEST(BreakpointCommon, CaptionColourMovesHalfwayToWhiteOrDownFromASaturatedChannel)
{
    struct Case {
        QColor in, out;
    };
    // In these cases every channel moves by the same step. For example, 10,200,100 rises by 27,
    // half of the 55 between its largest channel and 255. Likewise 236,233,216 rises by 9, half of
    // 19.
    const Case cases[] = {
        {QColor(128, 128, 128), QColor(191, 191, 191)},  // classic inactive caption grey
        {QColor(0, 0, 0), QColor(127, 127, 127)},
        {QColor(255, 255, 255), QColor(128, 128, 128)},  // d = -255, h = -127
        {QColor(255, 100, 40), QColor(235, 80, 20)},     // a saturated channel: down by half of 40
        {QColor(10, 200, 100), QColor(37, 227, 127)},
        {QColor(236, 233, 216), QColor(245, 242, 225)},
    };
    for (const auto& c : cases) EXPECT_EQ(KWLightenedColour(c.in), c.out) << c.in.name().toStdString();
    // Only the inactive Dark role is set to grey 128, and the caption comes out as the lightened
    // 191.
    QPalette palette;
    palette.setColor(QPalette::Inactive, QPalette::Dark, QColor(128, 128, 128));
    EXPECT_EQ(KWCaptionColour(palette), QColor(191, 191, 191));
}

TEST(BreakpointCommon, FarOffVerticesMoveOntoTheClipColumnAlongTheirSegment)
{
    struct Pixel {
        int x, y;
    };
    // Raw pixels of a polyline: far left, inside, far right, farther right.
    const std::vector<Pixel> raw{{-20000, 0}, {0, 100}, {15000, 300}, {1000000000, 0}};
    // KWClippedVertex asks for raw pixels through this callback, one vertex index at a time.
    const auto pixel = [&](int j, int& x, int& y) {
        x = raw[j].x;
        y = raw[j].y;
    };
    struct Case {
        int index;
        int x, y;
    };
    const Case cases[] = {
        {0, -5000, 75},  // 0 + 100 * 15000 / 20000
        {1, 0, 100},
        {2, 5000, 166},  // 100 + 200 * 5000 / 15000, truncated
        {3, 5000, 0},    // its neighbour lies beyond the column too: only the column moves
    };
    // A vertex beyond a column moves along the segment toward its inner neighbour. Vertex 2 goes
    // back toward vertex 1, because vertex 3 lies beyond the column too.
    for (const auto& c : cases) {
        int x, y;
        KWClippedVertex(c.index, 4, pixel, x, y);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
    }
    int x, y;
    KWClippedVertex(0, 1, pixel, x, y);  // a single vertex beyond the left column keeps its row
    EXPECT_EQ(x, -5000);
    EXPECT_EQ(y, 0);
}

}  // namespace
