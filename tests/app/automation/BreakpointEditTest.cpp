// The value breakpoint editor driven with mouse events offscreen: adding, dragging, pulling out,
// roll-over, far-off points, tiny sizes and the picture it draws.
#include <gtest/gtest.h>

#include <QImage>

#include <cfloat>
#include <cmath>
#include <limits>

#include "EditorTestSupport.h"
#include "KWBreakpointEdit.h"

namespace {

using Log = std::vector<std::string>;

// The first pixel in which two pictures differ, or (-1, -1).
QPoint FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return QPoint(-2, -2);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return QPoint(x, y);
    return QPoint(-1, -1);
}

// A 610 x 99 editor over 0..768 ticks and values 0..1 (column 5 + t * 600 / 768, row 94 - 89 v).
class BreakpointEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(610, 99);
        editor.SetPoints(&points);
        editor.SetLimits(0, DBL_MAX, 0, 1);
        editor.SetWindow(0, 768, 0, 1);
        log.Attach(editor);
        editor.show();
    }
    void TearDown() override { EXPECT_EQ(log.unbalanced, 0); EXPECT_FALSE(log.changing); }
    QWidget* View() { return editor.viewport(); }
    void ExpectAllFinite()
    {
        for (const auto& p : points) EXPECT_TRUE(std::isfinite(p.time) && std::isfinite(p.value));
    }

    std::vector<PXDoubleBreakpoint> points{{0, 0.5}, {768, 0.5}};
    KWBreakpointEdit editor;
    EditorLog log;
};

TEST_F(BreakpointEditTest, PixelsOfPointsFollowTheTimelineMappings)
{
    points = {{0, 1}, {96, 0}, {768, 0.5}};
    int x, y;
    editor.PointToPixel(0, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(5, 5));
    editor.PointToPixel(1, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(80, 94));
    editor.PointToPixel(2, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(605, 49));
    double t, v;
    editor.PixelToPoint(80, 94, t, v);
    EXPECT_DOUBLE_EQ(t, 96);
    EXPECT_DOUBLE_EQ(v, 0);
    EXPECT_EQ(editor.HandleAt(83, 97), 1);   // 7 x 7 square around (80, 94)
    EXPECT_EQ(editor.HandleAt(84, 94), -1);
    EXPECT_EQ(editor.HandleAt(80, 90), -1);
}

TEST_F(BreakpointEditTest, ClickOnTheCurveInsertsAtTheClickedTimeAndValueAndDragsIt)
{
    Press(View(), {80, 50});  // the curve lies on row 49
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].time, 96);
    EXPECT_DOUBLE_EQ(points[1].value, 44.0 / 89.0);  // the clicked row, not the curve's value
    EXPECT_EQ(editor.GetDragIndex(), 1);
    EXPECT_EQ(log.Take(), (Log{"begin", "end", "grab"}));

    Drag(View(), {155, 20});
    EXPECT_DOUBLE_EQ(points[1].time, 192);
    EXPECT_DOUBLE_EQ(points[1].value, 74.0 / 89.0);
    EXPECT_EQ(log.Take(), (Log{"begin", "end", "move"}));
    Release(View(), {155, 20});
    EXPECT_EQ(log.Take(), (Log{"release", "over"}));  // the pointer rests on the handle it let go
    EXPECT_EQ(editor.GetDragIndex(), -1);
    EXPECT_EQ(editor.CurrentPointIndex(), 1);

    Press(View(), {300, 20});  // neither on the curve nor on a handle
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(editor.GetDragIndex(), -1);
}

TEST_F(BreakpointEditTest, SecondPressOfADoubleClickGrabsLikeAnyPress)
{
    Press(View(), {305, 50});
    Release(View(), {305, 50});
    ASSERT_EQ(points.size(), 3u);
    SendMouse(View(), QEvent::MouseButtonDblClick, {305, 50}, Qt::LeftButton, Qt::LeftButton, {});
    EXPECT_EQ(editor.GetDragIndex(), 1);
    EXPECT_EQ(points.size(), 3u);  // grabbed the new point, added none
    Drag(View(), {155, 50});
    EXPECT_DOUBLE_EQ(points[1].time, 192);
    Release(View(), {155, 50});
}

TEST_F(BreakpointEditTest, MarginClickLiesBeyondTheWindowUntilTheFirstDragStep)
{
    points = {{0, 1}, {768, 1}};  // on row 5, the top margin's edge
    Press(View(), {305, 2});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[1].value, 1 + 3.0 / 89.0);  // not clamped on insertion
    Drag(View(), {305, 2});
    EXPECT_EQ(points[1].value, 1.0);
    Release(View(), {305, 2});
}

TEST_F(BreakpointEditTest, ClickOnAPointsOwnColumnIsTestedAgainstTheLastPointsRow)
{
    points = {{0, 0}, {384, 1}, {768, 0.5}};  // columns 5, 305, 605; rows 94, 5, 49
    Press(View(), {305, 60});  // column 305 belongs to no segment's open interval
    EXPECT_EQ(points.size(), 3u);
    Release(View(), {305, 60});
    Press(View(), {305, 50});  // the last point's row: a point at the same time, after the others
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(editor.GetDragIndex(), 2);
    EXPECT_DOUBLE_EQ(points[2].time, 384);
    EXPECT_DOUBLE_EQ(points[1].value, 1);
    Release(View(), {305, 50});
}

TEST_F(BreakpointEditTest, ClickLeftOfTheFirstPointInsertsANewPointZeroThatMovesToTimeZero)
{
    points = {{0, 0.2}, {384, 0.8}, {768, 0.5}};
    Press(View(), {2, 50});  // left of column 5, near the last point's row 49
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(editor.GetDragIndex(), 0);
    EXPECT_LT(points[0].time, 0);
    EXPECT_DOUBLE_EQ(points[1].value, 0.2);
    Drag(View(), {40, 30});
    EXPECT_EQ(points[0].time, 0.0);  // point 0's bounds are [0, 0]
    EXPECT_EQ(points[1].time, 0.0);
    EXPECT_DOUBLE_EQ(points[0].value, 64.0 / 89.0);
    Release(View(), {40, 30});
}

TEST_F(BreakpointEditTest, DraggedPointStopsAtItsNeighboursTimes)
{
    points = {{0, 0.5}, {96, 0.2}, {192, 0.8}, {384, 0.5}};
    int x, y;
    editor.PointToPixel(2, x, y);
    Press(View(), {x, y});
    EXPECT_EQ(editor.GetDragIndex(), 2);
    Drag(View(), {20, y});
    EXPECT_EQ(points[2].time, 96.0);  // shares its predecessor's time
    Drag(View(), {600, y});
    EXPECT_EQ(points[2].time, 384.0);
    Release(View(), {600, y});
    for (size_t i = 1; i < points.size(); ++i) EXPECT_LE(points[i - 1].time, points[i].time);
}

TEST_F(BreakpointEditTest, PullingAHandleOutHidesItAndReleasingOutsideDeletesIt)
{
    points = {{0, 0.5}, {384, 0.5}, {768, 0.5}};
    Press(View(), {305, 49});
    log.Take();
    Drag(View(), {305, -10});
    EXPECT_TRUE(editor.IsPulledOut());
    EXPECT_EQ(log.Take(), (Log{"release"}));
    const QImage hidden = View()->grab().toImage();
    EXPECT_EQ(hidden.pixelColor(306, 46), editor.palette().color(QPalette::Base));  // no handle drawn there
    Drag(View(), {305, 120});  // still outside, below
    EXPECT_EQ(log.Take(), Log{});
    Drag(View(), {305, 30});  // back inside
    EXPECT_FALSE(editor.IsPulledOut());
    EXPECT_EQ(log.Take(), (Log{"begin", "end", "grab"}));
    Drag(View(), {305, 100});
    Release(View(), {305, 100});
    EXPECT_EQ(points.size(), 2u);
    EXPECT_EQ(log.Take(), (Log{"release", "begin", "end"}));
    EXPECT_EQ(points[1].time, 768);
}

TEST_F(BreakpointEditTest, APressWhoseReleaseNeverCameEndsWithoutADeletion)
{
    points = {{0, 0.5}, {384, 0.5}, {768, 0.5}};
    Press(View(), {305, 49});
    Drag(View(), {305, -10});  // pulled out; then another window takes the mouse
    ASSERT_TRUE(editor.IsPulledOut());
    log.Take();
    Hover(View(), {200, 30});  // a move without the button: the press has ended
    EXPECT_EQ(editor.GetDragIndex(), -1);
    EXPECT_FALSE(editor.IsPulledOut());
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(log.Take(), Log{});  // the handle-move end was sent when it left
    EXPECT_EQ(editor.GetBitmap().toImage().pixelColor(305, 48), editor.palette().color(QPalette::Button));  // shown again

    Press(View(), {305, 49});  // grabbed, and the next press comes without a release between
    Drag(View(), {305, 40});
    log.Take();
    Press(View(), {605, 49});
    EXPECT_EQ(log.Take(), (Log{"release", "grab"}));
    EXPECT_EQ(editor.GetDragIndex(), 2);
    Release(View(), {605, 49});
    EXPECT_EQ(points.size(), 3u);
}

TEST_F(BreakpointEditTest, PointZeroIsNeverPulledOutAndStaysInsideTheLimits)
{
    points = {{0, 0.5}, {768, 0.5}};
    Press(View(), {5, 49});
    Drag(View(), {5, -500});
    EXPECT_FALSE(editor.IsPulledOut());
    EXPECT_EQ(points[0].value, 1.0);
    Drag(View(), {300, 5000});
    EXPECT_EQ(points[0].value, 0.0);
    EXPECT_EQ(points[0].time, 0.0);
    Release(View(), {300, 5000});
    EXPECT_EQ(points.size(), 2u);
}

TEST_F(BreakpointEditTest, StripRepaintLeavesThePictureAFullRenderWouldDraw)
{
    editor.SetCaption("TestGen_1.Frequency");
    // Points of equal time share a column; the grabbed one's neighbours lie close together.
    points = {{0, 0.1}, {48, 0.9}, {96, 0.2}, {96, 0.7}, {96, 0.4}, {200, 0.5}, {210, 0.3}, {500, 0.8}, {768, 0.2}};
    editor.SetWindow(0, 768, 0, 1);
    const auto fullRender = [this] {
        editor.SetWindow(0, 768, 0, 1);  // renders the whole picture again
        return editor.GetBitmap().toImage();
    };
    int x, y;
    editor.PointToPixel(5, x, y);
    Press(View(), {x, y});
    ASSERT_EQ(editor.GetDragIndex(), 5);
    const QPoint steps[] = {{x - 30, y + 20}, {x + 20, 10}, {x + 20, -30}, {x + 10, 60}, {x + 5, 140}};
    for (const QPoint& step : steps) {
        Drag(View(), step);
        const QImage afterStep = editor.GetBitmap().toImage();
        const QImage full = fullRender();
        EXPECT_EQ(FirstDifference(afterStep, full), QPoint(-1, -1))
            << step.x() << "," << step.y() << (editor.IsPulledOut() ? " out" : "");
    }
    Release(View(), steps[4]);
    EXPECT_EQ(points.size(), 8u);
    log.Take();
}

TEST_F(BreakpointEditTest, StripRepaintRestoresHandlesThatReachIntoTheStripFromOutside)
{
    // Window 0..600 on 610 pixels: column 5 + t. Beside the grabbed point's neighbours lie points
    // just outside the strip (columns 202..408) whose handles, 3 pixels to each side, reach into it,
    // far above or below the handle drawn next to them.
    points = {{0, 0.5},     {195.5, 0.9}, {196.5, 0.1}, {200.5, 0.5}, {300, 0.5},
              {400.5, 0.5}, {405.5, 0.1}, {406.5, 0.9}, {600, 0.5}};
    editor.SetWindow(0, 600, 0, 1);
    const int columns[] = {5, 200, 201, 205, 305, 405, 410, 411, 605};
    for (int i = 0; i < 9; ++i) {
        int x, y;
        editor.PointToPixel(i, x, y);
        ASSERT_EQ(x, columns[i]) << i;
    }
    Press(View(), {305, 49});
    ASSERT_EQ(editor.GetDragIndex(), 4);
    Drag(View(), {330, 30});
    const QImage afterStep = editor.GetBitmap().toImage();
    editor.SetWindow(0, 600, 0, 1);  // a full render
    EXPECT_EQ(FirstDifference(afterStep, editor.GetBitmap().toImage()), QPoint(-1, -1));
    Release(View(), {330, 30});
    log.Take();
}

TEST_F(BreakpointEditTest, RollOverReportsTheHandleUnderThePointer)
{
    points = {{0, 0.5}, {384, 0.5}};
    Hover(View(), {305, 49});
    EXPECT_EQ(editor.GetRollOverIndex(), 1);
    EXPECT_EQ(editor.CurrentPointIndex(), 1);
    Hover(View(), {306, 50});
    Hover(View(), {400, 49});
    EXPECT_EQ(editor.GetRollOverIndex(), -1);
    Hover(View(), {5, 49});
    EXPECT_EQ(log.Take(), (Log{"over", "off", "over"}));
}

TEST_F(BreakpointEditTest, FarOffPointsAreDrawnOnTheLineThatLeadsToThem)
{
    points = {{0, 0}, {768 * 20, 1}};  // column 12005
    int x, y;
    editor.PointToPixel(1, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(5000, 56));  // 94 - 89 * 4995 / 12000, truncated
    // The hit test follows the drawn line: 94 - 38 * 295 / 4995 at column 300.
    EXPECT_TRUE(editor.IsOnCurve(300, 91));
    EXPECT_FALSE(editor.IsOnCurve(300, 87));

    editor.SetWindow(1e6, 1e6 + 768, 0, 1);  // point 0 lies 781,000 columns to the left
    editor.PointToPixel(0, x, y);
    EXPECT_EQ(x, -5000);
    points = {{0, 0}, {1e300, 1}, {DBL_MAX, 0.5}};
    editor.SetWindow(0, 768, 0, 1);
    for (int i = 0; i < 3; ++i) {
        editor.PointToPixel(i, x, y);
        EXPECT_LE(std::abs(x), 5000);
    }
    View()->grab();  // draws without overflow
}

TEST_F(BreakpointEditTest, OnePointDrawsItsHandleAndALineToTheRightEdge)
{
    points = {{0, 0.5}};
    const QImage shot = View()->grab().toImage();
    const QColor text = editor.palette().color(QPalette::Text);
    EXPECT_EQ(shot.pixelColor(300, 49), text);
    EXPECT_EQ(shot.pixelColor(609, 49), text);
    EXPECT_EQ(shot.pixelColor(300, 60), editor.palette().color(QPalette::Base));
    EXPECT_EQ(shot.pixelColor(5, 48), editor.palette().color(QPalette::Button));  // inside the handle
}

TEST_F(BreakpointEditTest, TinyEditorTakesNoMouseInput)
{
    editor.resize(10, 40);
    Press(View(), {5, 20});
    Drag(View(), {8, 2});
    Release(View(), {8, 2});
    EXPECT_EQ(points.size(), 2u);
    EXPECT_EQ(log.Take(), Log{});
    editor.resize(40, 8);
    View()->grab();
    Press(View(), {20, 4});
    EXPECT_EQ(points.size(), 2u);
}

TEST_F(BreakpointEditTest, HugeWindowNeverWritesAnInfiniteTime)
{
    editor.SetWindow(-DBL_MAX, DBL_MAX, 0, 1);
    Press(View(), {608, 49});  // the column's time lies beyond the largest double
    EXPECT_EQ(points.size(), 2u);
    Release(View(), {608, 49});
    points = {{0, 0.5}, {0, 0.9}};  // both on column 305; the last on row 13
    Press(View(), {305, 13});
    ASSERT_EQ(editor.GetDragIndex(), 1);
    Drag(View(), {608, 30});
    Release(View(), {608, 30});
    ExpectAllFinite();
    EXPECT_EQ(points[1].time, DBL_MAX);
}

TEST_F(BreakpointEditTest, ReplacingTheVectorCancelsTheDrag)
{
    Press(View(), {605, 49});
    ASSERT_EQ(editor.GetDragIndex(), 1);
    std::vector<PXDoubleBreakpoint> other{{0, 0.1}};
    editor.SetPoints(&other);
    EXPECT_EQ(editor.GetDragIndex(), -1);
    Drag(View(), {300, 10});
    Release(View(), {300, 10});
    EXPECT_EQ(other.size(), 1u);
    EXPECT_DOUBLE_EQ(other[0].value, 0.1);
    log.Take();
}

}  // namespace
