// The timeline base of the breakpoint editors: its time and value mappings, the off-screen picture
// and the play line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cfloat>
#include <cmath>
#include <limits>

#include "KWTimelinePanel.h"

namespace {

// A panel whose picture is plain white and which counts its renders.
class CountingPanel : public KWTimelinePanel {
public:
    using KWTimelinePanel::KWTimelinePanel;
    // Tests compare this count before and after an action to tell whether the panel rendered
    // again.
    int renders = 0;

protected:
    // The bitmap is prepared before painting into it. The plain white fill lets the play line's
    // exclusive-or colour be checked against a known pixel.
    void RenderContents() override
    {
        ++renders;
        PrepareBitmap();
        QPainter canvas(&bitmap);
        canvas.fillRect(QRect(0, 0, ClientWidth(), ClientHeight()), Qt::white);
    }
};

struct ColumnCase {
    double time;
    int column;
};

// Column = 5 + t * 600 / 768, truncated toward zero. For example -7 gives 5 - 5.47 = -0.47, so
// column 0, and -8 gives -1.25, so column -1. 1.28 gives exactly 6, while 1.27 gives 5.99 and so
// column 5.
TEST(TimelineMapping, TimeToColumnOnA610PixelWindowOf768Ticks)
{
    const ColumnCase cases[] = {
        {96, 80}, {-7, 0}, {-8, -1}, {0, 5}, {768, 605}, {384, 305}, {1.28, 6}, {1.27, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(KWTimeToColumn(c.time, 0, 768, 610), c.column) << "t " << c.time;
}

TEST(TimelineMapping, ValueToRowOnA99PixelWindowOf0To1)
{
    // Row = 94 - 89 * (v - min) / (max - min), so a higher value lies on a higher row.
    EXPECT_EQ(KWValueToRow(1.0, 0, 1, 99), 5);
    EXPECT_EQ(KWValueToRow(0.0, 0, 1, 99), 94);
    EXPECT_EQ(KWValueToRow(0.5, 0, 1, 99), 49);  // 94 - 44.5, truncated toward zero
    EXPECT_EQ(KWValueToRow(2.0, 0, 1, 99), -84);
}

TEST(TimelineMapping, ColumnAndRowBackToTimeAndValue)
{
    EXPECT_DOUBLE_EQ(KWColumnToTime(80, 0, 768, 610), 96.0);
    EXPECT_DOUBLE_EQ(KWColumnToTime(5, 0, 768, 610), 0.0);
    // Column 0 lies 5 columns left of time 0: -5 * 768 / 600 = -6.4.
    EXPECT_DOUBLE_EQ(KWColumnToTime(0, 0, 768, 610), -6.4);
    EXPECT_DOUBLE_EQ(KWRowToValue(5, 0, 1, 99), 1.0);
    EXPECT_DOUBLE_EQ(KWRowToValue(94, 0, 1, 99), 0.0);
    EXPECT_DOUBLE_EQ(KWRowToValue(0, 0, 1, 99), 1.0 + 5.0 / 89.0);  // the top margin lies above valueHigh
}

TEST(TimelineMapping, TenPixelsOrLessHaveNoUsableWidthAndNeverDivideByIt)
{
    // With no usable width every time maps to column 5. ColumnToTime and RowToValue return the
    // window's start and low value.
    for (double t : {-1e9, 0.0, 96.0, 1e300}) EXPECT_EQ(KWTimeToColumn(t, 0, 768, 10), 5);
    EXPECT_EQ(KWColumnToTime(7, 10, 768, 10), 10.0);
    EXPECT_EQ(KWColumnToTime(7, 10, 768, 3), 10.0);
    EXPECT_EQ(KWRowToValue(3, 0.25, 1, 10), 0.25);
    EXPECT_EQ(KWValueToRow(0.5, 0, 1, 10), 5);
}

TEST(TimelineMapping, HugeAndBrokenNumbersClampInsteadOfOverflowing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Results too large for a column are clamped to KWTimelineCoordinateLimit. A NaN time or
    // value, and a window whose start equals its end, map to column 5 and row 94.
    EXPECT_EQ(KWTimeToColumn(DBL_MAX, 0, 768, 610), KWTimelineCoordinateLimit);
    EXPECT_EQ(KWTimeToColumn(-DBL_MAX, 0, 768, 610), -KWTimelineCoordinateLimit);
    EXPECT_EQ(KWTimeToColumn(inf, 0, 768, 610), KWTimelineCoordinateLimit);
    EXPECT_EQ(KWTimeToColumn(DBL_MAX, -DBL_MAX, DBL_MAX, 610), 605);  // the span itself exceeds a double
    EXPECT_EQ(KWTimeToColumn(nan, 0, 768, 610), 5);
    EXPECT_EQ(KWTimeToColumn(50, 3, 3, 610), 5);  // an empty window
    EXPECT_EQ(KWValueToRow(1e308, 0, 1e-300, 99), -KWTimelineCoordinateLimit);
    EXPECT_EQ(KWValueToRow(nan, 0, 1, 99), 94);
    EXPECT_EQ(KWValueToRow(0.5, 1, 1, 99), 94);
    EXPECT_TRUE(std::isinf(KWColumnToTime(1000, -DBL_MAX, DBL_MAX, 610)));  // never a conversion out of range
    EXPECT_TRUE(std::isfinite(KWColumnToTime(600, 0, DBL_MAX, 610)));
}

class TimelinePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.resize(610, 99);
        // A hidden panel is never painted, so SetWindow renders nothing. The count after show is
        // recorded as the base.
        panel.SetWindow(0, 768, 0, 1);  // hidden and never painted: nothing rendered yet
        EXPECT_EQ(panel.renders, 0);
        panel.show();
        rendersAtShow = panel.renders;
    }
    // Grabbing the viewport paints it, which renders only when no bitmap exists yet.
    QImage Screen() { return panel.viewport()->grab().toImage(); }
    CountingPanel panel;
    int rendersAtShow = 0;
};

TEST_F(TimelinePanelTest, StartsAtItsInitialFieldsAndMapsWithItsOwnSize)
{
    CountingPanel fresh;
    EXPECT_EQ(fresh.GetTimeStart(), 0.0);
    EXPECT_EQ(fresh.GetTimeEnd(), 1.0);
    EXPECT_EQ(fresh.GetValueMin(), 0.0);
    EXPECT_EQ(fresh.GetValueMax(), 1.0);
    EXPECT_EQ(fresh.GetPlayColumn(), KWTimelinePanel::NoPlayColumn);
    EXPECT_FALSE(fresh.HasBitmap());
    EXPECT_EQ(panel.ClientWidth(), 610);
    EXPECT_EQ(panel.ClientHeight(), 99);
    EXPECT_EQ(panel.TimeToColumn(96), 80);
    EXPECT_EQ(panel.ValueToRow(1), 5);
    EXPECT_EQ(panel.ValueToRow(0), 94);
    EXPECT_TRUE(panel.IsUsable());
    panel.resize(10, 99);
    EXPECT_FALSE(panel.IsUsable());
}

TEST_F(TimelinePanelTest, ARepaintRendersOnlyWhenThereIsNoBitmap)
{
    Screen();
    const int first = panel.renders;
    EXPECT_GE(first, 1);
    Screen();
    Screen();
    EXPECT_EQ(panel.renders, first);
    // Once a bitmap exists, a change of limits renders exactly once, straight away.
    panel.SetLimits(0, DBL_MAX, -1, 1);  // with a bitmap, a change renders again
    EXPECT_EQ(panel.renders, first + 1);
    EXPECT_EQ(panel.GetValueMin(), -1.0);
    EXPECT_EQ(panel.GetTimeMax(), DBL_MAX);
}

TEST_F(TimelinePanelTest, PaletteChangeRendersAgain)
{
    Screen();
    const int before = panel.renders;
    QPalette dark = panel.palette();
    dark.setColor(QPalette::Base, Qt::black);
    panel.setPalette(dark);
    EXPECT_GT(panel.renders, before);
}

TEST_F(TimelinePanelTest, PlayLineIsGreyExclusiveOrOverThePicture)
{
    // Time 96 maps to column 5 + 600 * 96 / 768 = 80.
    panel.ShowPlayPosition(96);
    EXPECT_EQ(panel.GetPlayColumn(), 80);
    const QImage shot = Screen();
    // The line is drawn on the screen only, so moving it to 192 (column 155) leaves column 80
    // white again.
    EXPECT_EQ(shot.pixelColor(80, 0), QColor(0x7f, 0x7f, 0x7f));  // white XOR grey 128
    EXPECT_EQ(shot.pixelColor(80, 98), QColor(0x7f, 0x7f, 0x7f));
    EXPECT_EQ(shot.pixelColor(79, 50), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(81, 50), QColor(Qt::white));
    // The bitmap itself never holds the line.
    EXPECT_EQ(panel.GetBitmap().toImage().pixelColor(80, 50), QColor(Qt::white));

    panel.ShowPlayPosition(192);
    const QImage moved = Screen();
    EXPECT_EQ(moved.pixelColor(80, 50), QColor(Qt::white));
    EXPECT_EQ(moved.pixelColor(155, 50), QColor(0x7f, 0x7f, 0x7f));

    panel.HidePlayPosition();
    EXPECT_EQ(panel.GetPlayColumn(), KWTimelinePanel::NoPlayColumn);
    EXPECT_EQ(Screen().pixelColor(155, 50), QColor(Qt::white));
}

TEST_F(TimelinePanelTest, PlayPositionOutsideTheWindowKeepsItsColumnButShowsNothing)
{
    Screen();
    panel.ShowPlayPosition(-768);
    // -768 maps to 5 - 600 = -595. The column is kept even though it is off screen, so no pixel in
    // the view changes.
    EXPECT_EQ(panel.GetPlayColumn(), -595);
    const QImage shot = Screen();
    for (int x = 0; x < 610; x += 7) ASSERT_EQ(shot.pixelColor(x, 40), QColor(Qt::white)) << x;
    panel.HidePlayPosition();
    EXPECT_EQ(panel.GetPlayColumn(), KWTimelinePanel::NoPlayColumn);
    panel.ShowPlayPosition(1e300);
    EXPECT_EQ(panel.GetPlayColumn(), KWTimelineCoordinateLimit);
}

TEST_F(TimelinePanelTest, ResizeRendersToTheNewSizeAndMovesThePlayLine)
{
    Screen();
    panel.ShowPlayPosition(96);
    const int before = panel.renders;
    panel.SetBounds(0, 0, 1210, 99);
    EXPECT_GT(panel.renders, before);
    EXPECT_GE(panel.GetBitmap().deviceIndependentSize().width(), 1210);
    EXPECT_EQ(panel.GetPlayColumn(), 155);  // 5 + 1200 * 96 / 768
    EXPECT_EQ(Screen().pixelColor(155, 20), QColor(0x7f, 0x7f, 0x7f));

    // The 96-tick window now spans all 1200 usable columns, so time 96 maps to 5 + 1200 = 1205.
    panel.SetWindow(0, 96, 0, 1);
    EXPECT_EQ(panel.GetPlayColumn(), 1205);
}

TEST_F(TimelinePanelTest, NarrowPanelMapsEveryTimeToColumnFive)
{
    // A width of 10 leaves no usable columns, so every time maps to column 5.
    panel.SetBounds(0, 0, 10, 30);
    for (double t : {0.0, 96.0, 768.0}) EXPECT_EQ(panel.TimeToColumn(t), 5);
    panel.ShowPlayPosition(400);
    EXPECT_EQ(panel.GetPlayColumn(), 5);
    Screen();  // paints without dividing by the empty width
}

}  // namespace
