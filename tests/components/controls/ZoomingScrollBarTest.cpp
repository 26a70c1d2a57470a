/*
 * Checks the zooming scroll bar in two layers: pure geometry functions that lay out its parts for
 * a given size, place the thumb from the values, turn thumb pixels back into values and hit-test a
 * point, and a fixture that drives a real 200 × 13 bar with mouse events. The fixture logs every
 * OnScroll, OnZoomIn and OnZoomOut callback as text, so each test compares the exact sequence of
 * reports. From left to right the parts are left arrow, track, right arrow, zoom-in button, spacer
 * and zoom-out button.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KWZoomingScrollBar.h"

namespace {

TEST(ZoomingScrollBarGeometry, LayoutPieces)
{
    struct Case {
        int w, h, trackEnd, zoomIn, spacer, zoomOut, trackLength;
    };
    // At 200 × 13 the parts run: left arrow 0..13, track 13..151 (138 long), right arrow 151..164,
    // zoom in 164..179, spacer 179..185, zoom out 185..200; at 40 wide the same sums go negative
    // rather than being clamped.
    const Case cases[] = {
        {200, 13, 151, 164, 179, 185, 138},  // buttons 15 wide, arrows 13
        {200, 20, 134, 154, 174, 180, 114},  // buttons as wide as the bar is high
        {40, 13, -9, 4, 19, 25, -22},        // too narrow for a track
    };
    for (const Case& c : cases) {
        const KWZoomLayout l = KWZoomingScrollBarLayout(c.w, c.h);
        EXPECT_EQ(l.trackStart, c.h);
        EXPECT_EQ(l.trackEnd, c.trackEnd) << c.w << "x" << c.h;
        EXPECT_EQ(l.zoomInStart, c.zoomIn);
        EXPECT_EQ(l.spacerStart, c.spacer);
        EXPECT_EQ(l.zoomOutStart, c.zoomOut);
        EXPECT_EQ(l.trackLength, c.trackLength);
    }
}

TEST(ZoomingScrollBarGeometry, ThumbFromValues)
{
    const KWZoomLayout l = KWZoomingScrollBarLayout(200, 13);  // track 13 .. 151
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        KWZoomValues v;
        int length, start;
    };
    // Thumb lengths run from 20 pixels for the smallest visible range to the full 138 for
    // everything visible, and the start moves over the free track: position 250 of the 500 free
    // values with 500 visible uses 30 of the 60 free pixels, so 13 + 30 = 43. A visible range over
    // the whole range, an empty or inverted range, or a NaN bound give length 0 at the track
    // start; a NaN position falls back to the start.
    const Case cases[] = {
        {"defaults", {0, 1000, 1, 500, 0}, 78, 13},
        {"everything visible", {0, 1000, 1, 1000, 0}, 138, 13},
        {"more than everything", {0, 1000, 1, 1001, 0}, 0, 13},
        {"no range", {0, 0, 1, 500, 0}, 0, 13},
        {"inverted range", {10, 0, 1, 5, 0}, 0, 13},
        {"smallest visible range", {0, 1000, 1, 1, 0}, 20, 13},
        {"at the far end", {0, 1000, 1, 1, 999}, 20, 131},
        {"before the start", {0, 1000, 1, 500, -50}, 78, 13},
        {"beyond the end", {0, 1000, 1, 500, 5000}, 78, 73},
        {"below the smallest range", {0, 1000, 100, 0, 0}, 20, 13},
        {"smallest range not below the range", {0, 1000, 1000, 500, 250}, 20, 72},
        {"no number", {0, nan, 1, 500, 0}, 0, 13},
        {"position no number", {0, 1000, 1, 500, nan}, 78, 13},
    };
    for (const Case& c : cases) {
        const KWZoomThumb t = KWZoomThumbFor(c.v, l);
        EXPECT_EQ(t.length, c.length) << c.what;
        EXPECT_EQ(t.start, c.start) << c.what;
        EXPECT_EQ(t.end, t.start + t.length) << c.what;
        // The 5-pixel handles at each end only exist on a thumb that is shown.
        if (t.length > 0) {
            EXPECT_EQ(t.leftHandleEnd, t.start + 5) << c.what;
            EXPECT_EQ(t.rightHandleStart, t.end - 5) << c.what;
        }
        EXPECT_GE(t.start, l.trackStart) << c.what;
        EXPECT_LE(t.end, l.trackEnd) << c.what;
    }
    // A track too short to hold a thumb shows none.
    const KWZoomThumb none = KWZoomThumbFor({0, 1000, 1, 500, 0}, KWZoomingScrollBarLayout(40, 13));
    EXPECT_EQ(none.length, 0);
}

TEST(ZoomingScrollBarGeometry, ValuesFromThumbAndBack)
{
    const KWZoomLayout l = KWZoomingScrollBarLayout(200, 13);
    KWZoomValues v{0, 1000, 1, 500, 0};
    // Pixel lengths map back onto visible ranges: the 20-pixel minimum gives range 1 and the full
    // 138 gives the whole 1000, and the 78-pixel round trip below reproduces its own length.
    EXPECT_DOUBLE_EQ(KWZoomVisibleRangeFor(v, l, 20), 1.0);
    EXPECT_DOUBLE_EQ(KWZoomVisibleRangeFor(v, l, 138), 1000.0);
    v.VisibleRange = KWZoomVisibleRangeFor(v, l, 78);
    EXPECT_EQ(KWZoomThumbFor(v, l).length, 78);
    EXPECT_DOUBLE_EQ(KWZoomPositionFor(v, l, 13, 78), 0.0);
    // Start 73 is the last start for a 78-pixel thumb (151 − 78), so it gives the last position,
    // Max minus the visible range; 200 is clamped to the same.
    EXPECT_DOUBLE_EQ(KWZoomPositionFor(v, l, 73, 78), 1000.0 - v.VisibleRange);
    EXPECT_DOUBLE_EQ(KWZoomPositionFor(v, l, 200, 78), 1000.0 - v.VisibleRange);
    EXPECT_DOUBLE_EQ(KWZoomPositionFor(v, l, 13, 138), 0.0);  // a full thumb is at the start
    // No room to zoom: the visible range stays what it was.
    EXPECT_DOUBLE_EQ(KWZoomVisibleRangeFor(v, KWZoomingScrollBarLayout(54, 13), 10), v.VisibleRange);

    struct Step {
        int grab, x, steps;
    };
    // Steps count from the grab point: leftward moves give positive steps, rightward negative, and
    // a move of up to 2 pixels left or 3 right gives none.
    const Step steps[] = {{100, 100, 0}, {100, 98, 0}, {100, 97, 1}, {100, 91, 2}, {100, 103, 0},
                          {100, 104, -1}, {100, 110, -2}};
    for (const Step& s : steps) EXPECT_EQ(KWZoomSteps(s.grab, s.x), s.steps) << s.x;
}

TEST(ZoomingScrollBarGeometry, HitParts)
{
    const KWZoomLayout l = KWZoomingScrollBarLayout(200, 13);
    const KWZoomThumb t = KWZoomThumbFor({0, 1000, 1, 500, 250}, l);  // 78 long from 43
    ASSERT_EQ(t.start, 43);
    struct Case {
        int x, y;
        KWZoomPart part;
    };
    // The thumb 43..121 splits into a 5-pixel left handle 43..47, a body 48..115 and a right
    // handle 116..120; the right edge 200 and bottom edge 13 still hit, one pixel more does not.
    const Case cases[] = {
        {0, 6, zpLeftArrow},     {12, 6, zpLeftArrow},    {13, 6, zpTrackLeft},    {42, 6, zpTrackLeft},
        {43, 6, zpLeftHandle},   {47, 6, zpLeftHandle},   {48, 6, zpThumb},        {115, 6, zpThumb},
        {116, 6, zpRightHandle}, {120, 6, zpRightHandle}, {121, 6, zpTrackRight},  {150, 6, zpTrackRight},
        {151, 6, zpRightArrow},  {164, 6, zpZoomIn},      {178, 6, zpZoomIn},      {179, 6, zpSpacer},
        {184, 6, zpSpacer},      {185, 6, zpZoomOut},     {200, 13, zpZoomOut},    {201, 6, zpOutside},
        {-1, 6, zpOutside},      {50, -1, zpOutside},     {50, 14, zpOutside},
    };
    for (const Case& c : cases) EXPECT_EQ(KWZoomHitTest(l, t, c.x, c.y), c.part) << c.x << "," << c.y;
    // With no thumb the whole track hits as the right-hand track part.
    const KWZoomThumb empty = KWZoomThumbFor({0, 0, 1, 500, 0}, l);
    EXPECT_EQ(KWZoomHitTest(l, empty, 13, 6), zpTrackRight);
    EXPECT_EQ(KWZoomHitTest(l, empty, 100, 6), zpTrackRight);
}

class ZoomBarFixture : public ::testing::Test {
protected:
    KWZoomingScrollBar bar;
    std::vector<std::string> log;

    void SetUp() override
    {
        bar.resize(200, 13);
        bar.show();
        bar.OnScroll = [this](QObject*, TScrollCode code, bool atEnd) {
            log.push_back("scroll " + std::to_string(code) + (atEnd ? " end" : ""));
        };
        bar.OnZoomIn = [this](QObject*) { log.push_back("in"); };
        bar.OnZoomOut = [this](QObject*) { log.push_back("out"); };
    }
    // Pointer helpers act at y = 6, mid-height of the 13-pixel bar.
    void Press(int x) { QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, 6)); }
    void Move(int x) { QTest::mouseMove(&bar, QPoint(x, 6)); }
    void Release(int x) { QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, 6)); }
};

TEST_F(ZoomBarFixture, ArrowAtTheEndReportsWithoutMovingAndRepeats)
{
    // Position 500 with 500 visible already touches Max 1000, so the right arrow reports with the
    // end flag and leaves the position alone.
    bar.SetParams(500, 500, 0, 1000);
    Press(155);
    EXPECT_EQ(log, std::vector<std::string>{"scroll 1 end"});
    EXPECT_TRUE(bar.RepeatTimer()->isActive());
    // The first repeat waits 350 ms and later ones 75 ms, checked once three reports have arrived.
    EXPECT_EQ(bar.RepeatTimer()->interval(), 350);
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), size_t(3), 2000);
    EXPECT_EQ(bar.RepeatTimer()->interval(), 75);
    EXPECT_EQ(log.back(), "scroll 1 end");
    EXPECT_EQ(bar.GetPosition(), 500.0);
    Release(155);
    EXPECT_FALSE(bar.RepeatTimer()->isActive());
}

TEST_F(ZoomBarFixture, DraggingOffAHeldArrowPausesIt)
{
    bar.SetParams(10, 500, 0, 1000);
    Press(5);
    // Each arrow step here lowers the position by 0.1.
    EXPECT_DOUBLE_EQ(bar.GetPosition(), 9.9);
    Move(100);  // off the arrow
    EXPECT_FALSE(bar.RepeatTimer()->isActive());
    Move(6);  // back: one step at once, then the repeat resumes
    EXPECT_DOUBLE_EQ(bar.GetPosition(), 9.8);
    EXPECT_TRUE(bar.RepeatTimer()->isActive());
    Release(6);
    EXPECT_EQ(log, (std::vector<std::string>{"scroll 0", "scroll 0"}));
    EXPECT_FALSE(bar.RepeatTimer()->isActive());
}

TEST_F(ZoomBarFixture, HoldingOnTheTrackPagesUntilTheThumbReachesThePointer)
{
    bar.SetParams(0, 100, 0, 1000);
    bar.LargeChange = 100;
    // Pressing at 140 lies right of the thumb, so each page adds LargeChange 100 until the thumb
    // covers the pointer, then the timer stops on its own.
    Press(140);
    EXPECT_DOUBLE_EQ(bar.GetPosition(), 100.0);
    EXPECT_TRUE(bar.RepeatTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!bar.RepeatTimer()->isActive(), 5000);
    EXPECT_LE(bar.Thumb().start, 140);
    EXPECT_GT(bar.Thumb().end, 140);
    EXPECT_GE(log.size(), 3u);
    for (const std::string& s : log) EXPECT_EQ(s, "scroll 3");
    Release(140);
}

TEST_F(ZoomBarFixture, ThumbDragReportsTrackingThenThePosition)
{
    // Moving the default thumb 30 pixels uses half of its 60 free pixels, so the position becomes
    // half of the 500 free values, 250; one report with code 5 comes during the drag and one with
    // code 4 at the release.
    Press(50);  // the default thumb: 78 long at the track start
    Move(80);
    EXPECT_EQ(bar.Thumb().start, 43);
    EXPECT_DOUBLE_EQ(bar.GetPosition(), 250.0);
    EXPECT_DOUBLE_EQ(bar.GetVisibleRange(), 500.0);
    Release(80);
    EXPECT_EQ(log, (std::vector<std::string>{"scroll 5", "scroll 4"}));

    // A full thumb cannot move, and still reports the position at the end of the drag.
    log.clear();
    bar.SetParams(0, 1000, 0, 1000);
    Press(50);
    Move(90);
    Release(90);
    EXPECT_EQ(log, std::vector<std::string>{"scroll 4"});
    EXPECT_EQ(bar.GetPosition(), 0.0);
}

TEST_F(ZoomBarFixture, HandleDragsResizeTheVisibleRange)
{
    // The left handle is dragged past the thumb's end 91, so the start stops at 91 − 20 = 71 with
    // the smallest visible range 1.
    Press(15);  // left handle of the default thumb (13 .. 91)
    EXPECT_EQ(bar.cursor().shape(), Qt::SizeHorCursor);
    Move(200);  // stops 20 pixels before the thumb's end
    EXPECT_EQ(bar.Thumb().start, 71);
    EXPECT_EQ(bar.Thumb().length, 20);
    EXPECT_DOUBLE_EQ(bar.GetVisibleRange(), 1.0);
    Release(200);
    EXPECT_EQ(log.back(), "scroll 4");

    // Dragging the right handle to the end with the thumb at the start makes it full: Position = Min.
    bar.SetParams(300, 500, 0, 1000);
    Press(bar.Thumb().end - 2);
    Move(bar.Thumb().start - 400);  // left: never shorter than 20
    EXPECT_EQ(bar.Thumb().length, 20);
    Release(0);
    bar.SetParams(0, 500, 0, 1000);
    Press(bar.Thumb().end - 2);
    Move(400);
    EXPECT_EQ(bar.Thumb().end, bar.Layout().trackEnd);
    EXPECT_DOUBLE_EQ(bar.GetVisibleRange(), 1000.0);
    EXPECT_DOUBLE_EQ(bar.GetPosition(), 0.0);
    Release(400);
}

TEST_F(ZoomBarFixture, SpacerDragZoomsStepByStep)
{
    // Pressing at 181 lands in the spacer; each move emits as many zoom reports as its step count
    // changed since the last move, in or out by sign, and the bar's own range never changes.
    Press(181);
    const std::vector<std::pair<int, std::vector<std::string>>> moves = {
        {178, {"in"}}, {172, {"in"}}, {181, {"out", "out"}}, {185, {"out"}}, {191, {"out"}}, {181, {"in", "in"}}};
    for (const auto& [x, expected] : moves) {
        log.clear();
        Move(x);
        EXPECT_EQ(log, expected) << x;
    }
    Release(181);
    EXPECT_EQ(bar.GetVisibleRange(), 500.0);
    EXPECT_EQ(bar.GetPosition(), 0.0);
}

TEST_F(ZoomBarFixture, ZoomButtonsStepAndRepeat)
{
    Press(170);
    EXPECT_EQ(log, std::vector<std::string>{"in"});
    // Holding the zoom-in button repeats its report, like the arrows.
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), size_t(2), 2000);
    Release(170);
    log.clear();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(192, 6));
    EXPECT_EQ(log, std::vector<std::string>{"out"});
    EXPECT_EQ(bar.GetVisibleRange(), 500.0);
}

TEST_F(ZoomBarFixture, HoverShowsTheSizingCursorOverHandlesAndSpacer)
{
    struct Case {
        int x;
        Qt::CursorShape shape;
    };
    // The sizing cursor shows over the default thumb's handles (15 near its start, 88 near its end
    // 91) and the spacer; the body, track and zoom-in button keep the arrow.
    const Case cases[] = {{15, Qt::SizeHorCursor}, {50, Qt::ArrowCursor}, {88, Qt::SizeHorCursor},
                          {120, Qt::ArrowCursor},  {181, Qt::SizeHorCursor}, {170, Qt::ArrowCursor}};
    for (const Case& c : cases) {
        Move(c.x);
        EXPECT_EQ(bar.cursor().shape(), c.shape) << c.x;
    }
}

TEST_F(ZoomBarFixture, SettersStoreValuesAsGiven)
{
    bar.SetPosition(-100);
    bar.SetVisibleRange(2000);
    EXPECT_EQ(bar.GetPosition(), -100.0);
    EXPECT_EQ(bar.GetVisibleRange(), 2000.0);
    // A visible range of 2000 above the 1000 range leaves no thumb, and setters fire no callbacks.
    EXPECT_EQ(bar.Thumb().length, 0);
    bar.SetParams(100, 1, 0, 1000);
    EXPECT_EQ(bar.Thumb().length, 20);
    EXPECT_TRUE(log.empty());
}

}  // namespace
