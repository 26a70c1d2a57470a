// The range breakpoint editor: the edge moves for the keys held, the limits and the order of the
// edges, insertion on an edge line, pull-out direction; driven with mouse events offscreen.
#include <gtest/gtest.h>

#include <QPalette>

#include <cfloat>
#include <cmath>
#include <limits>

#include "EditorTestSupport.h"
#include "KWRangeBreakpointEdit.h"

namespace {

using Log = std::vector<std::string>;

// Each case names the grabbed edge and the keys held and expects the deltas KWRangeEdgeMoves
// writes. With no keys only the grabbed edge moves by d. Shift moves both by d. Alt moves only the
// other edge. Shift and Alt move the grabbed edge by d and the other by -d, so the band widens or
// narrows about its middle.
TEST(RangeEdgeMoves, KeysDecideWhichEdgesMove)
{
    struct Case {
        uint8_t edge;
        bool shift, alt;
        double dLow, dHigh;
    };
    const double d = 0.25;
    const Case cases[] = {
        {KWHighEdge, false, false, 0, d},  {KWHighEdge, true, false, d, d},  {KWHighEdge, false, true, d, 0},
        {KWHighEdge, true, true, -d, d},   {KWLowEdge, false, false, d, 0},  {KWLowEdge, true, false, d, d},
        {KWLowEdge, false, true, 0, d},    {KWLowEdge, true, true, d, -d},
    };
    for (const auto& c : cases) {
        // Both outputs start at 9, which no case expects, so an output the function leaves
        // unwritten fails the check instead of passing on a leftover value.
        double dLow = 9, dHigh = 9;
        KWRangeEdgeMoves(c.edge, c.shift, c.alt, d, dLow, dHigh);
        // The edge is streamed through int because a uint8_t would print as a character.
        EXPECT_EQ(dLow, c.dLow) << int(c.edge) << c.shift << c.alt;
        EXPECT_EQ(dHigh, c.dHigh) << int(c.edge) << c.shift << c.alt;
    }
}

// With limits 0..1, the first case moves the band 0.2..0.6 by -0.3. The low edge would reach -0.1,
// so both edges take only -0.2 and the band keeps its width, giving 0.0..0.4. In the middle case
// 0.2+0.3 and 0.6-0.3 would cross, so both edges meet at 0.4.
TEST(RangeEdgeMoves, EdgesStopAtTheLimitsAndAtEachOther)
{
    struct Case {
        const char* what;
        float low, high;
        double dLow, dHigh;
        float newLow, newHigh;
    };
    const Case cases[] = {
        {"Shift pushes the band down against the minimum: both stop by the same amount", 0.2f, 0.6f, -0.3, -0.3, 0.0f, 0.4f},
        {"Shift pushes the band up against the maximum", 0.5f, 0.9f, 0.3, 0.3, 0.6f, 1.0f},
        {"Shift and Alt widen against the minimum: both stop symmetrically", 0.2f, 0.6f, -0.5, 0.5, 0.0f, 0.8f},
        {"Shift and Alt widen against the maximum", 0.5f, 0.9f, -0.3, 0.3, 0.4f, 1.0f},
        {"the low edge dragged above the high edge stops on it", 0.2f, 0.6f, 0.7, 0.0, 0.6f, 0.6f},
        {"the high edge dragged below the low edge stops on it", 0.2f, 0.6f, 0.0, -0.7, 0.2f, 0.2f},
        {"both edges dragged toward each other stop in the middle", 0.2f, 0.6f, 0.3, -0.3, 0.4f, 0.4f},
        {"Alt moves the low edge alone down to the minimum", 0.2f, 0.6f, -0.5, 0.0, 0.0f, 0.6f},
        {"a small move inside the limits is taken as it is", 0.2f, 0.6f, 0.1, 0.0, 0.3f, 0.6f},
        {"a point beyond the limits from a document comes back inside them", -2.0f, 3.0f, 0.0, 0.1, 0.0f, 1.0f},
        {"a crossed point from a document: the high edge stops on the low edge", 0.8f, 0.2f, 0.0, 0.0, 0.8f, 0.8f},
    };
    for (const auto& c : cases) {
        const KWRangeEdges e = KWMoveRangeEdges(c.low, c.high, c.dLow, c.dHigh, 0.0, 1.0);
        EXPECT_FLOAT_EQ(e.low, c.newLow) << c.what;
        EXPECT_FLOAT_EQ(e.high, c.newHigh) << c.what;
    }
    // NaN edges with an infinite delta must still come back as finite, ordered edges.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KWRangeEdges broken = KWMoveRangeEdges(nan, nan, std::numeric_limits<double>::infinity(), 0.0, 0.0, 1.0);
    EXPECT_TRUE(std::isfinite(broken.low) && std::isfinite(broken.high));
    EXPECT_LE(broken.low, broken.high);
}

// KWRangePointForEdge builds the point a click on an edge line inserts. The grabbed edge takes the
// clicked value and the other edge comes from the band, then both are clamped into the limits and
// ordered. On the thin band 0.5..0.51, a low edge clicked at 0.54 gives way to the band's high,
// giving 0.51..0.51.
TEST(RangeEdgeMoves, InsertedPointsAreOrderedAndInsideTheLimits)
{
    struct Case {
        const char* what;
        double value;
        uint8_t edge;
        float bandLow, bandHigh;
        float low, high;
    };
    const Case cases[] = {
        {"low edge: the clicked value and the band's high", 0.25, KWLowEdge, 0.2f, 0.6f, 0.25f, 0.6f},
        {"high edge: the band's low and the clicked value", 0.55, KWHighEdge, 0.2f, 0.6f, 0.2f, 0.55f},
        {"low edge clicked above a thin band's high", 0.54, KWLowEdge, 0.5f, 0.51f, 0.51f, 0.51f},
        {"high edge clicked below a thin band's low", 0.46, KWHighEdge, 0.5f, 0.51f, 0.5f, 0.5f},
        {"bottom margin below the minimum", -0.03, KWLowEdge, 0.0f, 0.5f, 0.0f, 0.5f},
        {"top margin above the maximum", 1.03, KWHighEdge, 0.5f, 1.0f, 0.5f, 1.0f},
        {"a value far beyond single precision", 1e300, KWHighEdge, 0.5f, 1.0f, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        // The time 96 is passed through unchanged; only the edges are derived.
        const PXRangeBreakpoint p = KWRangePointForEdge(96, c.value, c.edge, c.bandLow, c.bandHigh, 0.0, 1.0);
        EXPECT_EQ(p.time, 96);
        EXPECT_FLOAT_EQ(p.low, c.low) << c.what;
        EXPECT_FLOAT_EQ(p.high, c.high) << c.what;
    }
}

// A 610 x 99 editor over 0..768 ticks and values 0..1 (column 5 + t * 600 / 768, row 94 - 89 v):
// rows 67 (0.3) and 31 (0.7) on columns 5, 305 and 605.
class RangeBreakpointEditTest : public ::testing::Test {
protected:
    // On this 610 x 99 editor each value row is 1/89 and ticks map 600 columns to 768, as the
    // tests' expected numbers assume.
    void SetUp() override
    {
        editor.resize(610, 99);
        // The editor works on the fixture's vector through this pointer, so tests read and reset
        // points directly around mouse events.
        editor.SetPoints(&points);
        // SetLimits takes the time range first and then the value range, so values are clamped
        // into 0..1.
        editor.SetLimits(0, DBL_MAX, 0, 1);
        editor.SetWindow(0, 768, 0, 1);
        // The log records the editor's grab, release, begin and end notifications, which tests
        // compare with Take.
        log.Attach(editor);
        editor.show();
    }
    // After every test, whatever its mouse sequence, begins and ends must balance, no change may
    // be left open, and each point must be finite with low <= high.
    void TearDown() override
    {
        EXPECT_EQ(log.unbalanced, 0);
        EXPECT_FALSE(log.changing);
        for (const auto& p : points) {
            EXPECT_TRUE(std::isfinite(p.time) && std::isfinite(p.low) && std::isfinite(p.high));
            EXPECT_LE(p.low, p.high);
        }
    }
    QWidget* View() { return editor.viewport(); }

    // Points is declared before editor, so the vector is built first and destroyed last, and
    // outlives the pointer SetPoints gave the editor.
    std::vector<PXRangeBreakpoint> points{{0, 0.3f, 0.7f}, {384, 0.3f, 0.7f}, {768, 0.3f, 0.7f}};
    KWRangeBreakpointEdit editor;
    EditorLog log;
};

// grab() forces a paint before the colours are read. The expected colours are derived from the
// inactive Dark and Button entries set here.
TEST_F(RangeBreakpointEditTest, ColoursFollowTheLighteningRuleFromTheSystemColours)
{
    QPalette classic = editor.palette();
    classic.setColor(QPalette::Inactive, QPalette::Dark, QColor(128, 128, 128));  // inactive caption
    classic.setColor(QPalette::Button, QColor(212, 208, 200));                    // button face
    editor.setPalette(classic);
    View()->grab();
    EXPECT_EQ(editor.GetCaptionColour(), QColor(191, 191, 191));
    EXPECT_EQ(editor.GetBandColour(), QColor(233, 229, 221));
    EXPECT_EQ(editor.GetInsideCaptionColour(), QColor(42, 0, 0));  // dark against the band
}

// Edge starts at 9 so that a call which writes no edge is caught. At column 305, row 70 lies 3
// rows below the low row 67 and row 28 lies 3 above the high row 31, so they hit the handles.
// Column 309 is too far to the side. At column 200, rows 64 and 34 lie near the low and high lines
// and row 50 lies between them.
TEST_F(RangeBreakpointEditTest, HandlesLieBelowTheLowAndAboveTheHighPoint)
{
    uint8_t edge = 9;
    EXPECT_EQ(editor.HandleAt(305, 70, edge), 1);
    EXPECT_EQ(edge, KWLowEdge);
    EXPECT_EQ(editor.HandleAt(302, 28, edge), 1);
    EXPECT_EQ(edge, KWHighEdge);
    EXPECT_EQ(editor.HandleAt(305, 64, edge), -1);  // above the low point: the curve, not the handle
    EXPECT_EQ(editor.HandleAt(309, 28, edge), -1);
    EXPECT_TRUE(editor.IsOnCurve(200, 64, edge));
    EXPECT_EQ(edge, KWLowEdge);
    EXPECT_TRUE(editor.IsOnCurve(200, 34, edge));
    EXPECT_EQ(edge, KWHighEdge);
    EXPECT_FALSE(editor.IsOnCurve(200, 50, edge));
}

// Each case drags the upper handle from row 28 to 18, which is 10 rows of 1/89 up. Ctrl gives the
// same result as Alt.
TEST_F(RangeBreakpointEditTest, DraggingTheUpperHandleMovesTheEdgesTheKeysSay)
{
    struct Case {
        const char* keys;
        Qt::KeyboardModifiers modifiers;
        int lowRows, highRows;  // rows of 1/89 each edge moves up
    };
    const Case cases[] = {
        {"none", {}, 0, 10},
        {"Shift", Qt::ShiftModifier, 10, 10},
        {"Alt", Qt::AltModifier, 10, 0},
        {"Ctrl (for Alt)", Qt::ControlModifier, 10, 0},
        {"Shift+Alt", Qt::ShiftModifier | Qt::AltModifier, -10, 10},
    };
    for (const auto& c : cases) {
        // The previous case moved point 1, so the points are reset; the editor sees the new values
        // through its pointer.
        points = {{0, 0.3f, 0.7f}, {384, 0.3f, 0.7f}, {768, 0.3f, 0.7f}};
        Press(View(), {305, 28}, c.modifiers);
        ASSERT_EQ(editor.GetDragIndex(), 1) << c.keys;
        ASSERT_EQ(editor.GetGrabbedEdge(), KWHighEdge);
        Drag(View(), {305, 28}, c.modifiers);  // sideways only: nothing moves
        EXPECT_FLOAT_EQ(points[1].high, 0.7f) << c.keys;
        Drag(View(), {305, 18}, c.modifiers);
        // The expected value is computed in double and cast to float to match how the edges are
        // stored.
        EXPECT_FLOAT_EQ(points[1].low, static_cast<float>(0.3f + c.lowRows / 89.0)) << c.keys;
        EXPECT_FLOAT_EQ(points[1].high, static_cast<float>(0.7f + c.highRows / 89.0)) << c.keys;
        EXPECT_EQ(points[1].time, 384) << c.keys;
        Release(View(), {305, 18}, c.modifiers);
        EXPECT_EQ(points.size(), 3u);
    }
    log.Take();
}

// Shift moves the band 71 rows down, about 0.80. The low edge 0.3 can only fall by 0.3, so the
// whole band moves 0.3 and gives 0.0..0.4.
TEST_F(RangeBreakpointEditTest, BandPushedAgainstALimitStopsAsAWhole)
{
    Press(View(), {305, 28});
    Drag(View(), {305, 99}, Qt::ShiftModifier);  // 71 rows down: the low edge would pass 0
    EXPECT_FLOAT_EQ(points[1].low, 0.0f);
    EXPECT_FLOAT_EQ(points[1].high, 0.4f);
    Release(View(), {305, 99});

    // In the second drag the band widens by 28 rows, about 0.31. The low edge stops after 0.3 at
    // 0, and the high edge takes the same 0.3 to reach 1.0.
    points[1] = {384, 0.3f, 0.7f};
    Press(View(), {305, 28});
    Drag(View(), {305, 0}, Qt::ShiftModifier | Qt::AltModifier);  // widen by 28 rows: the low edge stops at 0
    EXPECT_FLOAT_EQ(points[1].low, 0.0f);
    EXPECT_FLOAT_EQ(points[1].high, 1.0f);
    Release(View(), {305, 0});
    log.Take();
}

TEST_F(RangeBreakpointEditTest, HandlesArePulledOutOnlyAwayFromTheBand)
{
    Press(View(), {305, 28});  // upper handle dragged far below: stays inside, stops on the low edge
    Drag(View(), {305, 150});
    EXPECT_FALSE(editor.IsPulledOut());
    EXPECT_FLOAT_EQ(points[1].high, 0.3f);
    EXPECT_FLOAT_EQ(points[1].low, 0.3f);
    Release(View(), {305, 150});
    EXPECT_EQ(points.size(), 3u);

    points[1] = {384, 0.3f, 0.7f};
    Press(View(), {305, 70});  // lower handle dragged far above: stays inside, stops on the high edge
    Drag(View(), {305, -50});
    EXPECT_FALSE(editor.IsPulledOut());
    EXPECT_FLOAT_EQ(points[1].low, 0.7f);
    Release(View(), {305, -50});
    EXPECT_EQ(points.size(), 3u);

    points[1] = {384, 0.3f, 0.7f};
    log.Take();
    Press(View(), {305, 28});  // upper handle pulled out above and released there: deleted
    Drag(View(), {305, -10});
    EXPECT_TRUE(editor.IsPulledOut());
    Release(View(), {305, -10});
    // The deletion follows the release as one begin/end pair.
    EXPECT_EQ(log.Take(), (Log{"grab", "release", "begin", "end"}));
    ASSERT_EQ(points.size(), 2u);

    // With point 1 deleted, the remaining points are at columns 5 and 605. Row 120 lies below the
    // 99-row view, so the handle is pulled out. Row 80 is back inside, so the release keeps the
    // point.
    Press(View(), {605, 70});  // the last point's lower handle pulled out below, brought back, dropped
    Drag(View(), {605, 120});
    EXPECT_TRUE(editor.IsPulledOut());
    Drag(View(), {605, 80});
    EXPECT_FALSE(editor.IsPulledOut());
    Release(View(), {605, 80});
    EXPECT_EQ(points.size(), 2u);

    Press(View(), {5, 28});  // point 0 is never pulled out
    Drag(View(), {5, -40});
    EXPECT_FALSE(editor.IsPulledOut());
    Release(View(), {5, -40});
    EXPECT_EQ(points.size(), 2u);
    log.Take();
}

// A hover without buttons ends the drag, so the later release finds no drag. The pulled-out point
// is not deleted and all 3 points remain.
TEST_F(RangeBreakpointEditTest, APressWhoseReleaseNeverCameKeepsAPulledOutPoint)
{
    Press(View(), {305, 28});
    Drag(View(), {305, -10});
    ASSERT_TRUE(editor.IsPulledOut());
    Hover(View(), {305, 50});
    EXPECT_EQ(editor.GetDragIndex(), -1);
    Release(View(), {305, -10});
    EXPECT_EQ(points.size(), 3u);
    log.Take();
}

TEST_F(RangeBreakpointEditTest, ClickOnTheLowEdgeInsertsTheClickedLowAndTheBandsHigh)
{
    // At column 305 the low edge is 0.2, on row 76. The high edge is interpolated halfway from 0.4
    // to 0.8.
    points = {{0, 0.2f, 0.4f}, {768, 0.2f, 0.8f}};  // low on row 76; high 0.6 at column 305
    Press(View(), {305, 77});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(editor.GetDragIndex(), 1);
    EXPECT_EQ(editor.GetGrabbedEdge(), KWLowEdge);
    EXPECT_EQ(points[1].time, 384);
    // Row 77 gives the value (94 - 77) / 89 = 17/89.
    EXPECT_FLOAT_EQ(points[1].low, static_cast<float>(17.0 / 89.0));
    EXPECT_FLOAT_EQ(points[1].high, 0.6f);
    // The insertion is a finished begin/end change that comes before the grab of the new point.
    EXPECT_EQ(log.Take(), (Log{"begin", "end", "grab"}));
    Release(View(), {305, 77});
}

TEST_F(RangeBreakpointEditTest, PointsInsertedOnAThinBandOrInTheMarginAreOrderedAndClamped)
{
    points = {{0, 0.5f, 0.5f + 1.0f / 89}, {768, 0.5f, 0.5f + 1.0f / 89}};  // rows 49 and 48
    // Row 46 lies above the high row 48 but still picks the low edge. The clicked low exceeds the
    // band's high, so both edges become equal.
    Press(View(), {305, 46});  // the low edge's zone, above the high edge
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].low, points[1].high);
    Release(View(), {305, 46});

    points = {{0, 0.0f, 1.0f}, {768, 0.0f, 1.0f}};  // rows 94 and 5, the margins' edges
    // Row 97 lies below row 94 and so below 0, and the inserted low is clamped to 0. Column 200 is
    // at time about 250, so the next point is inserted at index 1, between 0 and 384. Its row 2
    // lies above 1 and is clamped to 1.
    Press(View(), {305, 97});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].low, 0.0f);
    Release(View(), {305, 97});
    Press(View(), {200, 2});
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].high, 1.0f);
    Release(View(), {200, 2});
    log.Take();
}

TEST_F(RangeBreakpointEditTest, TinyEditorTakesNoMouseInputAndHugeWindowsWriteNoInfinity)
{
    // A height of 10 leaves no usable area, so the press inserts and grabs nothing.
    editor.resize(200, 10);
    Press(View(), {100, 5});
    Release(View(), {100, 5});
    EXPECT_EQ(points.size(), 3u);
    editor.resize(610, 99);
    editor.SetWindow(-DBL_MAX, DBL_MAX, 0, 1);  // every point on column 305
    Press(View(), {608, 67});  // the last point's low row, at a time beyond the largest double
    EXPECT_EQ(points.size(), 3u);
    Release(View(), {608, 67});
    // An empty log shows that neither press began a change or grabbed a point.
    EXPECT_EQ(log.Take(), Log{});
}

}  // namespace
