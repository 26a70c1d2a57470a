/*
 * Tests the scrolling canvas at two levels. Table tests check its free arithmetic: extent layout,
 * scroll targets, clamping, origin shifts and scroll bar settings. Widget tests use BoxCanvas,
 * whose content is a list of rectangles. The canvas asks it to move that content through
 * ScrollContents and to measure it through UpdateExtent. Shown displays a canvas and reports its
 * extent once, then clears the scroll log, so each test sees only the scrolls it caused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <vector>

#include "KWScrollingCanvas.h"

namespace {

// Content of a few rectangles, moved and measured as the canvas asks.
class BoxCanvas : public KWScrollingCanvas {
public:
    std::vector<QRect> boxes;
    // Each (dx, dy) the canvas asked for; an empty list means the content was never moved.
    std::vector<QPoint> scrolls;  // every ScrollContents call

    void Report() { UpdateExtent(); }

protected:
    // Moves the boxes and the stored extent by the same delta, so the extent keeps describing
    // where the content now lies.
    void ScrollContents(int dx, int dy) override
    {
        scrolls.emplace_back(dx, dy);
        for (QRect& b : boxes) b.translate(dx, dy);
        const KWCanvasExtent& e = GetExtent();
        SetExtent(e.left + dx, e.top + dy, e.right + dx, e.bottom + dy);
    }
    // Reports the union of the boxes, with right and bottom plus one because QRect's right and
    // bottom are inclusive. A single box QRect(0, 0, 600, 50) gives the extent (0, 0, 600, 50). No
    // boxes give an all-zero extent.
    void UpdateExtent() override
    {
        if (boxes.empty()) {
            SetExtent(0, 0, 0, 0);
            return;
        }
        QRect u;
        for (const QRect& b : boxes) u |= b;
        SetExtent(u.left(), u.top(), u.right() + 1, u.bottom() + 1);
    }
};

struct Shown {
    BoxCanvas canvas;
    // The extent is reported after show so it is laid out against the real client size. The scroll
    // log is then cleared so only later scrolls are counted.
    explicit Shown(std::vector<QRect> boxes, QSize size = {200, 150})
    {
        canvas.boxes = std::move(boxes);
        canvas.resize(size);
        canvas.show();
        canvas.Report();
        canvas.scrolls.clear();
    }
};

TEST(ScrollArithmetic, ExtentCoversTheViewAndPicksTheBars)
{
    KWScrollView view;
    view.width = 200;
    view.height = 100;
    view.hBarHeight = 14;
    view.vBarWidth = 14;
    struct Case {
        KWCanvasExtent content;
        KWCanvasExtent extent;
        bool showH, showV;
    };
    // View 200 by 100 with 14-pixel bars. The extent always covers the view, so content inside it
    // still gives (0, 0, 200, 100). Each bar shrinks the other axis by 14: 300-tall content needs
    // the vertical bar, which leaves 186 of width, too little for 195, so the horizontal bar is
    // needed too. Likewise 400-wide content leaves 86 of height, less than 90.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 200, 100}, false, false},           // empty content
        {{20, 30, 120, 80}, {0, 0, 200, 100}, false, false},      // inside the view: starts at (0, 0)
        {{-50, 0, 150, 50}, {-50, 0, 200, 86}, true, false},      // left of the view
        {{0, 0, 100, 300}, {0, 0, 186, 300}, false, true},        // taller than the view
        {{0, 0, 195, 300}, {0, 0, 195, 300}, true, true},         // fits only without the vertical bar
        {{0, 0, 400, 90}, {0, 0, 400, 90}, true, true},           // fits only without the horizontal bar
    };
    for (const Case& c : cases) {
        const KWExtentLayout l = KWLayOutExtent(c.content, view);
        EXPECT_EQ(l.extent, c.extent) << c.content.left << "," << c.content.right << "," << c.content.bottom;
        EXPECT_EQ(l.showH, c.showH) << c.content.right;
        EXPECT_EQ(l.showV, c.showV) << c.content.bottom;
    }
    // With the vertical bar already shown, a layout without it gains the bar's width.
    view.vShown = true;
    // With the vertical bar already shown, a layout without it gets its 14 pixels back: 200 + 14 =
    // 214.
    EXPECT_EQ(view.HorzLength(false, false), 214);
    EXPECT_EQ(view.HorzLength(true, false), 200);
    EXPECT_EQ(view.HorzLength(false, true), 200);
}

TEST(ScrollArithmetic, StepsAreClampedToTheExtent)
{
    struct Case {
        TScrollCode code;
        int edge, thumb;
        bool tracking;
        int expected;
    };
    // Extent 500 wide in a view 200 wide: the left edge runs from -300 to 0. Increment 8.
    const Case cases[] = {
        {scLineUp, -100, 0, false, -92},   {scLineUp, 0, 0, false, 0},        {scLineUp, -4, 0, false, 0},
        {scLineDown, -100, 0, false, -108}, {scLineDown, -300, 0, false, -300}, {scPageUp, -100, 0, false, 0},
        {scPageDown, -100, 0, false, -300}, {scPosition, -100, 120, false, -120}, {scTrack, -100, 120, false, -100},
        {scTrack, -100, 120, true, -120},  {scTop, -100, 0, false, 0},        {scBottom, -100, 0, false, -300},
        {scPosition, -100, 9999, false, -300},
    };
    for (const Case& c : cases) {
        const int t = KWScrollTarget(c.code, c.edge, c.edge, c.thumb, 8, 200, 500, c.tracking);
        EXPECT_EQ(KWClampScrollEdge(t, 500, 200), c.expected) << c.code << " from " << c.edge;
    }
    // End of gesture goes back to the edge from before the extent was recomputed.
    EXPECT_EQ(KWScrollTarget(scEndScroll, -40, -100, 0, 8, 200, 500, false), -100);
    // An extent shorter than the view (never reported, but guarded) scrolls nowhere.
    EXPECT_EQ(KWClampScrollEdge(-10, 100, 200), 0);
    EXPECT_EQ(KWClampScrollEdge(10, 0, 0), 0);
}

TEST(ScrollArithmetic, OriginShiftKeepsTheViewInsideTheExtent)
{
    struct Case {
        int client, low, high, shift;
    };
    const Case cases[] = {
        {300, -50, 250, 50},   // wider view than content, scrolled: back to the left edge
        {300, 0, 320, 0},      // narrower view at the start of the content
        {200, -300, 150, 50},  // narrower view showing empty space at the far end
        {200, -100, 400, 0},   // nothing to do
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KWOriginShift(c.client, c.low, c.high), c.shift) << c.client << " " << c.low;
    // With the extent equal to the client width, the page step is one more than the maximum, so
    // the last position is 0 and the bar is disabled.
    const KWCanvasBarSettings empty = KWCanvasBarFor(200, 0, 200);
    EXPECT_EQ(empty.maximum, 200);
    EXPECT_EQ(empty.page, 201);
    EXPECT_EQ(empty.LastPosition(), 0);
    EXPECT_FALSE(empty.enabled);
    const KWCanvasBarSettings wide = KWCanvasBarFor(500, 120, 200);
    EXPECT_EQ(wide.LastPosition(), 300);
    EXPECT_EQ(wide.position, 120);
    EXPECT_TRUE(wide.enabled);
}

TEST(KWScrollingCanvas, EmptyContentHasNothingToScroll)
{
    Shown s({});
    BoxCanvas& c = s.canvas;
    // With no content, the extent is exactly the client area, and neither scroll request below
    // reaches ScrollContents.
    EXPECT_EQ(c.GetExtent(), (KWCanvasExtent{0, 0, c.ClientWidth(), c.ClientHeight()}));
    EXPECT_FALSE(c.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(c.verticalScrollBar()->isVisible());
    EXPECT_EQ(c.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(c.horizontalScrollBar()->pageStep(), c.ClientWidth() + 1);
    EXPECT_EQ(c.horizontalScrollBar()->value(), 0);
    c.WMHScroll(scLineDown, 0);
    c.WMVScroll(scPageDown, 0);
    EXPECT_TRUE(c.scrolls.empty());
}

TEST(KWScrollingCanvas, WideContentShowsABarAndScrollsByItsSteps)
{
    Shown s({QRect(0, 0, 600, 50)});
    BoxCanvas& c = s.canvas;
    ASSERT_TRUE(c.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(c.verticalScrollBar()->isVisible());
    EXPECT_EQ(c.ClientWidth(), 200);
    // The maximum is the content width minus the client width: 600 - 200 = 400.
    EXPECT_EQ(c.horizontalScrollBar()->maximum(), 400);

    c.WMHScroll(scLineUp, 0);  // at the start already
    EXPECT_TRUE(c.scrolls.empty());
    c.WMHScroll(scLineDown, 0);
    EXPECT_EQ(c.boxes[0].left(), -8);
    EXPECT_EQ(c.horizontalScrollBar()->value(), 8);
    c.WMHScroll(scBottom, 0);
    EXPECT_EQ(c.boxes[0].left(), -400);
    EXPECT_EQ(c.horizontalScrollBar()->value(), 400);
    c.scrolls.clear();
    c.WMHScroll(scLineDown, 0);  // at the far end
    EXPECT_TRUE(c.scrolls.empty());
    // From the far end at -400, a page up of one client width gives -200.
    c.WMHScroll(scPageUp, 0);
    EXPECT_EQ(c.boxes[0].left(), -200);
}

// Builds the style option from the bar's current state so the style reports where it draws the
// thumb, and the press lands on it whatever style is in use.
QPoint ThumbCentre(QScrollBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
}

TEST(KWScrollingCanvas, DraggedThumbMovesTheContentOnReleaseUnlessTracking)
{
    // Each pass builds a fresh canvas so the two tracking settings start from the same state.
    for (bool tracking : {false, true}) {
        Shown s({QRect(0, 0, 2000, 50)});
        BoxCanvas& c = s.canvas;
        c.HorzScrollBar.Tracking = tracking;
        QScrollBar* bar = c.horizontalScrollBar();
        const QPoint from = ThumbCentre(bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(40, 0));
        if (tracking)
            EXPECT_LT(c.boxes[0].left(), 0);
        else
            EXPECT_EQ(c.boxes[0].left(), 0) << "content moved while the thumb was held";
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(40, 0));
        EXPECT_LT(c.boxes[0].left(), 0) << tracking;
        // After the release the bar's value, the content offset and the extent's left edge all
        // agree.
        EXPECT_EQ(bar->value(), -c.boxes[0].left());
        EXPECT_EQ(-c.GetExtent().left, bar->value());
    }
}

TEST(KWScrollingCanvas, ArrowClickStepsAndEndsTheGesture)
{
    Shown s({QRect(0, 0, 600, 50)});
    BoxCanvas& c = s.canvas;
    QScrollBar* bar = c.horizontalScrollBar();
    // Clicks 3 pixels in from the bar's right end, where the style is expected to place the
    // forward arrow. One line step is 8 pixels.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    EXPECT_EQ(c.boxes[0].left(), -8);
    EXPECT_EQ(bar->value(), 8);
}

TEST(KWScrollingCanvas, EndOfGestureKeepsTheThumbWhereItWas)
{
    // Two boxes; the view is scrolled past the left one, then the left one goes away.
    Shown s({QRect(0, 0, 50, 50), QRect(300, 0, 700, 50)});
    BoxCanvas& c = s.canvas;
    c.WMHScroll(scPosition, 200);
    ASSERT_EQ(c.GetExtent().left, -200);
    // The right box now starts at 100 on screen. End of gesture keeps the old left edge, -200, so
    // it moves the remaining box by -200 in a single scroll, and the bar stays at 200.
    c.boxes.erase(c.boxes.begin());  // the recomputed extent would begin at the right box, at 0
    c.scrolls.clear();
    c.WMHScroll(scEndScroll, 0);
    ASSERT_EQ(c.scrolls.size(), 1u);
    EXPECT_EQ(c.GetExtent().left, -200);
    EXPECT_EQ(c.boxes[0].left(), -100);
    EXPECT_EQ(c.horizontalScrollBar()->value(), 200);


    // When the recomputed extent begins at the old left edge, nothing moves.
    Shown t({QRect(0, 0, 1000, 50)});
    t.canvas.WMHScroll(scPosition, 200);
    t.canvas.scrolls.clear();
    // Here the recomputed extent already starts at -200, so no ScrollContents call is made.
    t.canvas.WMHScroll(scEndScroll, 0);
    EXPECT_TRUE(t.canvas.scrolls.empty());
    EXPECT_EQ(t.canvas.horizontalScrollBar()->value(), 200);
}

TEST(KWScrollingCanvas, GrowingTheWindowPullsTheContentBack)
{
    Shown s({QRect(0, 0, 400, 300)});
    BoxCanvas& c = s.canvas;
    c.WMHScroll(scBottom, 0);
    c.WMVScroll(scBottom, 0);
    ASSERT_LT(c.boxes[0].left(), 0);
    ASSERT_LT(c.boxes[0].top(), 0);
    // The 400 by 300 content fits in the larger window, so the origin shift moves it back to (0,
    // 0), both bars hide, and the extent grows to the client area.
    c.resize(600, 500);
    EXPECT_EQ(c.boxes[0].topLeft(), QPoint(0, 0));
    EXPECT_FALSE(c.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(c.verticalScrollBar()->isVisible());
    EXPECT_EQ(c.GetExtent(), (KWCanvasExtent{0, 0, 600, 500}));
    // Shrinking while scrolled to the far end keeps the end of the content at the view's edge.
    c.resize(200, 150);
    c.WMHScroll(scBottom, 0);
    c.resize(300, 150);
    // After shrinking and scrolling to the far end, widening again shifts the content so its right
    // edge stays on the view's right edge.
    EXPECT_EQ(c.boxes[0].right() + 1, c.ClientWidth());
}

TEST(KWScrollingCanvas, BarSettingsCopyOnlyTheLineStep)
{
    BoxCanvas a, b;
    a.HorzScrollBar.Increment = 17;
    a.HorzScrollBar.Tracking = true;
    // Assign copies only the increment: Tracking stays false, and the target keeps its own Kind().
    b.VertScrollBar.Assign(a.HorzScrollBar);
    EXPECT_EQ(b.VertScrollBar.Increment, 17);
    EXPECT_FALSE(b.VertScrollBar.Tracking);
    EXPECT_EQ(b.VertScrollBar.Kind(), 1);
}

TEST(KWScrollingCanvas, ContextMenuRequestShowsThePopupMenu)
{
    BoxCanvas canvas;
    canvas.resize(200, 150);
    canvas.show();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10), canvas.viewport()->mapToGlobal(QPoint(10, 10)));
    // With PopupMenu unset, the request is ignored.
    QApplication::sendEvent(canvas.viewport(), &request);  // no menu: nothing happens

    QMenu menu;
    menu.addAction("New");
    canvas.PopupMenu = &menu;
    QApplication::sendEvent(canvas.viewport(), &request);
    EXPECT_TRUE(menu.isVisible());
    // Hides the menu before it and the canvas are destroyed.
    menu.hide();
}

}  // namespace
