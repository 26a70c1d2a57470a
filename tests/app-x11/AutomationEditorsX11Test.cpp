// The automation pane's breakpoint editors on a real X server, driven with real input: a click on
// the curve adds a point, a drag moves it, a drag out of the editor and a release there deletes it;
// a range edge dragged with Shift moves the whole band, with Shift and Alt widens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cfloat>
#include <vector>

#include "KWBreakpointEdit.h"
#include "KWRangeBreakpointEdit.h"
#include "XTestInput.h"

#include <X11/keysym.h>

namespace {

// Two editors stacked as the pane stacks its rows, in the middle of the screen so that there is
// room above and below them to pull handles out. 610 x 99 each: column 5 + t * 600 / 768, row
// 94 - 89 v.
class AutomationEditorsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input.IsOpen()) << "no X display with the XTEST extension";
        host.setWindowTitle("Automation");
        host.resize(627, 200);
        value = new KWBreakpointEdit(&host);
        range = new KWRangeBreakpointEdit(&host);
        value->SetPoints(&values);
        range->SetPoints(&ranges);
        value->SetCaption("TestGen_1.Frequency");
        range->SetCaption("Flanger_1.Range");
        value->SetBounds(17, 0, 610, 99);
        range->SetBounds(17, 100, 610, 99);
        for (KWTimelinePanel* editor : {static_cast<KWTimelinePanel*>(value), static_cast<KWTimelinePanel*>(range)}) {
            editor->SetLimits(0, DBL_MAX, 0, 1);
            editor->SetWindow(0, 768, 0, 1);
        }
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        host.move(screen.center() - QPoint(313, 100));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QTest::qWait(50);
    }
    QPoint OnValue(int x, int y) const { return value->viewport()->mapToGlobal(QPoint(x, y)); }
    QPoint OnRange(int x, int y) const { return range->viewport()->mapToGlobal(QPoint(x, y)); }
    // Moves the pointer in a few steps, as a hand does.
    void Glide(QPoint from, QPoint to)
    {
        for (int i = 1; i <= 4; ++i) {
            input.Move(from + (to - from) * i / 4);
            QTest::qWait(15);
        }
    }

    XTestInput input;
    QWidget host;
    std::vector<PXDoubleBreakpoint> values{{0, 0.5}, {768, 0.5}};
    std::vector<PXRangeBreakpoint> ranges{{0, 0.3f, 0.7f}, {384, 0.3f, 0.7f}, {768, 0.3f, 0.7f}};
    KWBreakpointEdit* value = nullptr;
    KWRangeBreakpointEdit* range = nullptr;
};

TEST_F(AutomationEditorsX11, ClickAddsAPointDragMovesItAndPullingOutDeletesIt)
{
    input.Click(OnValue(305, 50));  // the curve lies on row 49
    ASSERT_TRUE(QTest::qWaitFor([this] { return values.size() == 3; }, 2000));
    EXPECT_DOUBLE_EQ(values[1].time, 384);
    EXPECT_DOUBLE_EQ(values[1].value, 44.0 / 89.0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return value->GetDragIndex() == -1; }, 2000));

    input.Press(OnValue(305, 50));  // on its handle, soon after the click: a double click's second press
    Glide(OnValue(305, 50), OnValue(155, 20));
    ASSERT_TRUE(QTest::qWaitFor([this] { return values[1].time == 192; }, 2000));
    input.Release(OnValue(155, 20));
    ASSERT_TRUE(QTest::qWaitFor([this] { return value->GetDragIndex() == -1; }, 2000));
    EXPECT_DOUBLE_EQ(values[1].value, 74.0 / 89.0);
    EXPECT_EQ(values.size(), 3u);
    QDir().mkpath(TESSIVOX_RENDER_DIR);
    host.grab().save(TESSIVOX_RENDER_DIR "/automation-editors-x11.png");

    input.Press(OnValue(155, 20));
    Glide(OnValue(155, 20), OnValue(155, -40));  // out above the editor
    ASSERT_TRUE(QTest::qWaitFor([this] { return value->IsPulledOut(); }, 2000));
    EXPECT_EQ(values.size(), 3u);  // kept until the release
    input.Release(OnValue(155, -40));
    ASSERT_TRUE(QTest::qWaitFor([this] { return values.size() == 2; }, 2000));
    EXPECT_EQ(values[1].time, 768);
}

TEST_F(AutomationEditorsX11, RangeEdgeDraggedWithShiftMovesTheBandAndWithShiftAltWidensIt)
{
    input.Key(XK_Shift_L, true);
    input.Press(OnRange(305, 28));  // the upper handle of the middle point (high 0.7 on row 31)
    Glide(OnRange(305, 28), OnRange(305, 18));
    ASSERT_TRUE(QTest::qWaitFor([this] { return ranges[1].high > 0.75f; }, 2000));
    input.Release(OnRange(305, 18));
    input.Key(XK_Shift_L, false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return range->GetDragIndex() == -1; }, 2000));
    EXPECT_FLOAT_EQ(ranges[1].low, static_cast<float>(0.3f + 10 / 89.0));
    EXPECT_FLOAT_EQ(ranges[1].high, static_cast<float>(0.7f + 10 / 89.0));

    // Shift and Alt: the band widens symmetrically around its middle.
    const float low = ranges[1].low, high = ranges[1].high;
    const int top = range->ValueToRow(high);
    input.Key(XK_Shift_L, true);
    input.Key(XK_Alt_L, true);
    input.Press(OnRange(305, top - 3));
    Glide(OnRange(305, top - 3), OnRange(305, top - 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranges[1].high > high + 0.04f; }, 2000));
    input.Release(OnRange(305, top - 8));
    input.Key(XK_Alt_L, false);
    input.Key(XK_Shift_L, false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return range->GetDragIndex() == -1; }, 2000));
    EXPECT_NEAR(ranges[1].high - high, low - ranges[1].low, 1e-6);
    EXPECT_NEAR(ranges[1].high - high, 5 / 89.0, 1e-5);

    // The lower handle pulled out below the editor and released there deletes the point.
    const int bottom = range->ValueToRow(ranges[1].low);
    input.Press(OnRange(305, bottom + 3));
    Glide(OnRange(305, bottom + 3), OnRange(305, 140));
    ASSERT_TRUE(QTest::qWaitFor([this] { return range->IsPulledOut(); }, 2000));
    input.Release(OnRange(305, 140));
    ASSERT_TRUE(QTest::qWaitFor([this] { return ranges.size() == 2; }, 2000));
}

}  // namespace
