// Dock arrangement: rows renumbered, positions pushed apart and pulled back, full-size bars, and
// the dock widget's thickness, bound lines and suspended arrangements.
#include "ComponentExceptions.h"
#include "DockArrangement.h"
#include "TDock.h"
#include "TToolbar.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

struct BarIn {
    int row, pos, length, thickness;
    bool fullSize;
};
struct BarOut {
    int row, pos;
    QRect bounds;
};

struct ArrangeCase {
    const char* name;
    TDockAxis axis;
    int clientLength;
    bool oneRow;
    std::vector<BarIn> in;
    std::vector<BarOut> out;  // in the dock's new list order
    int thickness;
};

class ArrangeTable : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangeTable, PlacesBars)
{
    const ArrangeCase& c = GetParam();
    std::vector<TDockBarSlot> bars;
    for (size_t i = 0; i < c.in.size(); ++i) {
        TDockBarSlot s;
        s.Index = static_cast<int>(i);
        s.DockRow = c.in[i].row;
        s.DockPos = c.in[i].pos;
        s.Length = c.in[i].length;
        s.Thickness = c.in[i].thickness;
        s.FullSize = c.in[i].fullSize;
        bars.push_back(s);
    }
    const TDockArrangement a = ArrangeDockBars(bars, c.axis, c.clientLength, c.oneRow);
    ASSERT_EQ(bars.size(), c.out.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].DockRow, c.out[i].row) << c.name << " bar " << i;
        EXPECT_EQ(bars[i].DockPos, c.out[i].pos) << c.name << " bar " << i;
        EXPECT_EQ(bars[i].Bounds, c.out[i].bounds) << c.name << " bar " << i;
    }
    EXPECT_EQ(a.Thickness, c.thickness) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Docks, ArrangeTable,
    ::testing::Values(
        // Rows 0 and 3 with nothing between become rows 0 and 1.
        ArrangeCase{"gap", daHorizontal, 500, false, {{0, 0, 50, 22, false}, {3, 0, 40, 22, false}},
                    {{0, 0, {0, 0, 50, 26}}, {1, 0, {0, 26, 40, 26}}}, 52},
        // A second bar inside the first is pushed to its end.
        ArrangeCase{"overlap", daHorizontal, 500, false, {{0, 0, 50, 22, false}, {0, 10, 30, 22, false}},
                    {{0, 0, {0, 0, 50, 26}}, {0, 50, {50, 0, 30, 26}}}, 26},
        // The row would end 30 pixels past the edge: all of it moves 30 back.
        ArrangeCase{"pulled back", daHorizontal, 200, false, {{0, 100, 50, 22, false}, {0, 180, 50, 22, false}},
                    {{0, 70, {70, 0, 50, 26}}, {0, 150, {150, 0, 50, 26}}}, 26},
        // A first bar pulled below 0 starts at 0 and the rest follow without overlap.
        ArrangeCase{"clamped at start", daHorizontal, 100, false, {{0, 0, 60, 22, false}, {0, 60, 70, 22, false}},
                    {{0, 0, {0, 0, 60, 26}}, {0, 60, {60, 0, 70, 26}}}, 26},
        // A full-size bar sharing a row pushes every other bar of that and later rows down.
        ArrangeCase{"full size", daHorizontal, 300, false,
                    {{0, 0, 50, 22, false}, {0, 60, 80, 10, true}, {1, 0, 40, 30, false}},
                    {{1, 0, {0, 14, 50, 26}}, {0, 0, {0, 0, 300, 14}}, {2, 0, {0, 40, 40, 34}}}, 74},
        // One row only: order of previous rows, then positions, pushed apart.
        ArrangeCase{"one row", daHorizontal, 500, true,
                    {{1, 0, 30, 22, false}, {0, 20, 40, 22, false}, {0, 0, 10, 22, false}},
                    {{0, 0, {0, 0, 10, 26}}, {0, 20, {20, 0, 40, 26}}, {0, 60, {60, 0, 30, 26}}}, 26},
        // Vertical docks stack rows rightwards; rows are never thinner than 8.
        ArrangeCase{"vertical", daVertical, 400, false, {{0, 5, 60, 4, false}, {1, 0, 30, 23, false}},
                    {{0, 5, {0, 5, 12, 60}}, {1, 0, {12, 0, 27, 30}}}, 39},
        // A huge row read from settings is clamped and renumbered at once.
        ArrangeCase{"huge row", daHorizontal, 500, false, {{2000000000, 2000000000, 50, 22, false}, {-7, 0, 10, 22, false}},
                    {{0, 0, {0, 0, 10, 26}}, {1, 450, {450, 26, 50, 26}}}, 52}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(DockArrangement, EqualPositionsKeepListOrder)
{
    std::vector<TDockBarSlot> bars;
    for (int i = 0; i < 6; ++i) {
        TDockBarSlot s;
        s.Index = i;
        s.DockRow = i % 2;
        s.DockPos = 0;
        s.Length = 10;
        bars.push_back(s);
    }
    ArrangeDockBars(bars, daHorizontal, 1000, false);
    const int expected[] = {0, 2, 4, 1, 3, 5};
    for (size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i].Index, expected[i]);
}

TEST(DockArrangement, RowAtPositionOpensRowsAtEdges)
{
    const std::vector<int> rows = {22, 30};  // rows are 26 and 34 thick
    struct Case {
        int pos, row;
        bool before;
    } cases[] = {{0, 0, true}, {5, 0, true}, {6, 0, false}, {21, 0, false}, {22, 1, true}, {31, 1, true},
                 {32, 1, false}, {55, 1, false}, {56, 2, true}, {65, 2, true}, {500, 2, false}};
    for (const Case& c : cases) {
        bool before = false;
        EXPECT_EQ(DockRowAtPosition(rows, c.pos, before), c.row) << c.pos;
        EXPECT_EQ(before, c.before) << c.pos;
    }
}

// A toolbar holding one fixed-size control.
TToolbar* MakeBar(QWidget* owner, int w, int h)
{
    auto* bar = new TToolbar(owner);
    auto* control = new QWidget(bar);
    control->resize(w, h);
    control->show();
    bar->RelayoutBar();
    return bar;
}

TEST(Dock, ThicknessFollowsBarsAndBoundLines)
{
    QWidget form;
    form.resize(400, 300);
    TDock dock(&form, dpTop);
    dock.setGeometry(0, 0, 400, 0);
    dock.ArrangeToolbars();
    EXPECT_EQ(dock.height(), 0);
    dock.SetFixAlign(true);
    EXPECT_EQ(dock.height(), 1);
    dock.SetFixAlign(false);
    dock.SetBoundLines(blTop | blBottom);
    EXPECT_EQ(dock.height(), 0);
    TToolbar* bar = MakeBar(&dock, 23, 22);
    // Row content 22 + the bar's 4 pixels of border + two bound lines.
    EXPECT_EQ(dock.height(), 22 + 4 + 2);
    EXPECT_EQ(bar->geometry(), QRect(0, 1, 2 + 9 + 23 + 2, 26));
}

TEST(Dock, BottomAndRightDocksGrowInwards)
{
    QWidget form;
    form.resize(400, 300);
    TDock bottom(&form, dpBottom);
    bottom.setGeometry(0, 300, 400, 0);
    MakeBar(&bottom, 23, 22);
    EXPECT_EQ(bottom.geometry(), QRect(0, 274, 400, 26));
    TDock right(&form, dpRight);
    right.setGeometry(400, 0, 0, 300);
    MakeBar(&right, 23, 22);
    EXPECT_EQ(right.geometry(), QRect(400 - 27, 0, 27, 300));
}

TEST(Dock, SuspendedArrangementsCollapse)
{
    QWidget form;
    TDock dock(&form, dpTop);
    dock.setGeometry(0, 0, 400, 0);
    TToolbar* bar = MakeBar(&dock, 23, 22);
    const int before = dock.ArrangementCount();
    dock.BeginUpdate();
    dock.EndUpdate();
    EXPECT_EQ(dock.ArrangementCount(), before);
    dock.BeginUpdate();
    dock.BeginUpdate();
    bar->SetDockPos(10);
    bar->SetDockPos(20);
    bar->SetDockRow(2);
    dock.EndUpdate();
    EXPECT_EQ(dock.ArrangementCount(), before);
    dock.EndUpdate();
    EXPECT_EQ(dock.ArrangementCount(), before + 1);
    EXPECT_EQ(bar->DockRow(), 0);
    EXPECT_EQ(bar->DockPos(), 20);
}

TEST(Dock, MisuseRaisesInvalidOperation)
{
    QWidget form;
    TDock dock(&form, dpTop);
    dock.setObjectName("TopDock");
    MakeBar(&dock, 23, 22);
    try {
        dock.SetPosition(dpLeft);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot change Position of a TDock if it already contains controls");
    }
    EXPECT_EQ(dock.Position(), dpTop);
    try {
        TDock inner(&dock, dpTop);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "A TDock control cannot be placed inside a tool window or another TDock");
    }
    EXPECT_EQ(FindDockByName(&form, "TopDock"), &dock);
    EXPECT_EQ(FindDockByName(&form, "topdock"), nullptr);
}

}  // namespace
