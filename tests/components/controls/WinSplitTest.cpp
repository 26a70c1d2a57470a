// The window splitter: limits and dragging its target's edge.
#include "ControlAlign.h"
#include "TWinSplit.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TEST(WinSplit, LimitsStayOrdered)
{
    TWinSplit s;
    // Each step calls one setter and then checks both limits: a maximum of 20 under the minimum of
    // 40 becomes 40, a maximum of 0 is kept as given, and a minimum of 150 over the maximum of 100
    // is lowered to 100.
    struct Step {
        bool max;
        unsigned value, min, maxOut;
    } steps[] = {{false, 40, 40, 0}, {true, 20, 40, 40}, {true, 0, 40, 0}, {true, 100, 40, 100}, {false, 150, 100, 100}};
    for (const Step& st : steps) {
        if (st.max)
            s.SetMaxTargetSize(st.value);
        else
            s.SetMinTargetSize(st.value);
        EXPECT_EQ(s.MinTargetSize(), st.min);
        EXPECT_EQ(s.MaxTargetSize(), st.maxOut);
    }
}

TEST(WinSplit, TargetsMustBeEdgeAligned)
{
    QWidget form;
    QWidget client(&form), left(&form);
    SetControlAlign(&client, alClient);
    SetControlAlign(&left, alLeft);
    TWinSplit s(&form);
    // A client-aligned target has no single edge, so it is refused: the target stays null and the
    // splitter keeps no alignment.
    s.SetTargetControl(&client);
    EXPECT_EQ(s.TargetControl(), nullptr);
    EXPECT_EQ(GetControlAlign(&s), alNone);
    // A left-aligned target is taken and the splitter adopts the same alignment, so it sits
    // against that edge and resizes widths.
    s.SetTargetControl(&left);
    EXPECT_EQ(s.TargetControl(), &left);
    EXPECT_EQ(GetControlAlign(&s), alLeft);
    EXPECT_TRUE(s.ResizesWidth());
}

// Presses the splitter at its corner, moves by d (its own coordinates) and releases.
void Drag(TWinSplit& s, QPoint d)
{
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(0, 0));
    // With no movement only press and release are sent, which must leave the size unchanged.
    if (!d.isNull()) {
        // The move is built by hand so that it reports the left button as held while the pointer
        // moves; the global point is mapped from the same local offset.
        QMouseEvent move(QEvent::MouseMove, QPointF(d), s.mapToGlobal(QPointF(d)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&s, &move);
    }
    QTest::mouseRelease(&s, Qt::LeftButton, {}, d);
}

TEST(WinSplit, DraggingResizesTheTargetWithinLimits)
{
    QWidget form;
    form.resize(400, 300);
    auto* panel = new QWidget(&form);
    panel->resize(180, 300);
    SetControlAlign(panel, alLeft);
    auto* split = new TWinSplit(&form);
    split->resize(3, 300);
    // The splitter starts against the panel's right edge at 180, which the assertion below
    // confirms survives layout.
    split->move(180, 0);
    split->SetTargetControl(panel);
    split->SetMinTargetSize(30);
    auto* bottom = new QWidget(&form);
    bottom->resize(400, 109);
    SetControlAlign(bottom, alBottom);
    auto* split2 = new TWinSplit(&form);
    split2->resize(400, 4);
    split2->SetTargetControl(bottom);
    split2->SetMinTargetSize(40);
    auto* client = new QWidget(&form);
    SetControlAlign(client, alClient);
    EnableAlignControls(&form);
    form.show();
    ASSERT_EQ(split->x(), 180);

    struct Case {
        TWinSplit* split;
        QPoint drag;
        int size;
    } cases[] = {
        {split, {0, 0}, 180},      // press and release without moving
        {split, {50, 0}, 230},     // 50 right grows the left pane by 50
        {split, {-500, 0}, 30},    // below the minimum: the minimum
        {split2, {0, -40}, 149},   // a bottom pane grows when dragged up
        {split2, {0, 300}, 40},
    };
    // Sizes accumulate from case to case: 180 + 50 = 230, then −500 stops at the minimum 30; the
    // bottom pane goes 109 + 40 = 149, then stops at its minimum 40.
    for (const Case& c : cases) {
        Drag(*c.split, c.drag);
        const int size = c.split == split ? panel->width() : bottom->height();
        EXPECT_EQ(size, c.size) << c.drag.x() << "," << c.drag.y();
        EXPECT_FALSE(c.split->Splitting());
    }
    EXPECT_EQ(split->x(), 30);  // the splitter follows its target's edge
    // From the width of 30 a 300 pixel drag would reach 330; the new maximum caps it at 100.
    split->SetMaxTargetSize(100);
    Drag(*split, {300, 0});
    EXPECT_EQ(panel->width(), 100);
}

TEST(WinSplit, TargetFreedWhileSplittingEndsTheSplit)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    panel->resize(100, 100);
    SetControlAlign(panel, alTop);
    TWinSplit split(&form);
    split.resize(100, 4);
    split.SetTargetControl(panel);
    int ends = 0;
    split.OnEndSplit = [&](TWinSplit*) { ++ends; };
    QTest::mousePress(&split, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(split.Splitting());
    // Freeing the target mid-drag must end the split at once, fire OnEndSplit exactly once and
    // drop the target.
    delete panel;
    EXPECT_FALSE(split.Splitting());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(split.TargetControl(), nullptr);
    QTest::mouseRelease(&split, Qt::LeftButton, {}, QPoint(1, 1));
}

}  // namespace
