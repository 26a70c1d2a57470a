// Toolbar layout: docked rows, floating lines that wrap at groups and inside groups, separators
// turned into line breaks, and the candidate sizes a floating toolbar is resized between.
#include "TDock.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"
#include "ToolWindowDrag.h"
#include "ToolbarLayout.h"

#include <gtest/gtest.h>

namespace {

TToolbarItem Button() { return TToolbarItem{false, 23, 22, 6, 6, false, {}, false, false}; }
TToolbarItem Sep() { return TToolbarItem{true, 6, 22, 6, 6, false, {}, false, false}; }

struct LayoutCase {
    const char* name;
    std::vector<TToolbarItem> items;
    TDockAxis axis;
    int floatRightX, curRowSize;
    std::vector<QRect> bounds;
    std::vector<int> lineSeps;
    QSize client;
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesControls)
{
    LayoutCase c = GetParam();
    const TToolbarLayoutResult r = LayoutToolbar(c.items, c.axis, c.floatRightX, c.curRowSize, true);
    EXPECT_EQ(r.ClientSize, c.client) << c.name;
    ASSERT_EQ(c.items.size(), c.bounds.size());
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(c.items[i].Bounds, c.bounds[i]) << c.name << " item " << i;
    std::vector<int> ys;
    for (const auto& s : r.LineSeps) ys.push_back(s.Y);
    EXPECT_EQ(ys, c.lineSeps) << c.name;
    // Measuring gives the same size as laying out.
    std::vector<TToolbarItem> again = GetParam().items;
    EXPECT_EQ(LayoutToolbar(again, c.axis, c.floatRightX, c.curRowSize, false).ClientSize, c.client);
}

INSTANTIATE_TEST_SUITE_P(
    Toolbars, LayoutTable,
    ::testing::Values(
        LayoutCase{"one_line", {Button(), Button(), Sep(), Button()}, daNone, 0, 22,
                   {{4, 2, 23, 22}, {27, 2, 23, 22}, {50, 2, 6, 22}, {56, 2, 23, 22}}, {}, {83, 25}},
        // A break at a group boundary turns the separator into a line.
        LayoutCase{"wrap_at_group", {Button(), Button(), Sep(), Button()}, daNone, 60, 22,
                   {{4, 2, 23, 22}, {27, 2, 23, 22}, {50, 2, 0, 22}, {4, 30, 23, 22}}, {30}, {54, 53}},
        // A group wider than the limit wraps inside itself without a line.
        LayoutCase{"wrap_in_group", {Button(), Button(), Button()}, daNone, 31, 22,
                   {{4, 2, 23, 22}, {4, 24, 23, 22}, {4, 46, 23, 22}}, {}, {31, 69}},
        // Docked in a thicker row: controls centred, separators span the row.
        LayoutCase{"docked_row", {Button(), Sep(), Button()}, daHorizontal, 60, 30,
                   {{0, 4, 23, 22}, {23, 0, 6, 30}, {29, 4, 23, 22}}, {}, {52, 22}},
        LayoutCase{"docked_vertical", {Button(), Sep(), Button()}, daVertical, 0, 30,
                   {{3, 0, 23, 22}, {0, 22, 30, 6}, {3, 28, 23, 22}}, {}, {23, 50}},
        LayoutCase{"empty", {}, daNone, 0, 8, {}, {}, {16, 11}}));

TEST(ToolbarSizing, CandidatesAreTheDistinctLayouts)
{
    const std::vector<TToolbarItem> items = {Button(), Sep(), Button(), Sep(), Button()};
    auto measure = [&](int rightX) {
        auto copy = items;
        return LayoutToolbar(copy, daNone, rightX, 22, false).ClientSize;
    };
    const QSize nc(8, 24);
    const auto sizes = ToolbarSizeCandidates(measure, 30, nc, false);
    const std::vector<QSize> expected = {QSize(89, 25) + nc, QSize(60, 53) + nc, QSize(31, 81) + nc};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(ToolbarSizeCandidates(measure, 30, nc, true), (std::vector<QSize>{expected[2], expected[1], expected[0]}));

    // Sizing the right edge jumps between candidates, with a dead zone around the current size.
    TToolbarSizing sizing;
    sizing.Begin(HTRIGHT, sizes, expected[0], 0, 4);
    EXPECT_EQ(sizing.Threshold, 12);
    const QRect start(100, 100, expected[0].width(), expected[0].height());
    struct Step {
        int pointerX;
        QSize size;
        int floatRightX;
    } steps[] = {{90, expected[0], 0}, {70, expected[1], 60}, {20, expected[2], 31}, {200, expected[0], 0}};
    for (const Step& s : steps) {
        QRect r;
        sizing.Track(r, start, QPoint(s.pointerX, 10));
        EXPECT_EQ(r.size(), s.size) << s.pointerX;
        EXPECT_EQ(r.topLeft(), start.topLeft()) << s.pointerX;
        EXPECT_EQ(sizing.NewFloatRightX, s.floatRightX) << s.pointerX;
    }
    // The left edge keeps the right edge in place.
    sizing.Begin(HTLEFT, sizes, expected[0], 0, 4);
    QRect r;
    sizing.Track(r, start, QPoint(start.width() - 70, 10));
    EXPECT_EQ(r.size(), expected[1]);
    EXPECT_EQ(r.right(), start.right());
}

TEST(Toolbar, FloatingAndDockedSizesFollowControls)
{
    QWidget form;
    form.resize(600, 400);
    TDock dock(&form, dpTop);
    dock.setGeometry(0, 0, 600, 0);
    auto* bar = new TToolbar(&dock);
    auto* b1 = new TToolbarButton(bar);
    new TToolbarSep(bar);
    auto* b2 = new TToolbarButton(bar);
    bar->RelayoutBar();
    // Docked: a 9-pixel double handle and a 2-pixel border around 23 + 6 + 23 by 22.
    EXPECT_EQ(bar->size(), QSize(2 + 9 + 52 + 2, 26));
    EXPECT_EQ(b2->geometry(), QRect(11 + 29, 2, 23, 22));
    b1->hide();
    EXPECT_EQ(bar->width(), 2 + 9 + 29 + 2);
    EXPECT_EQ(b2->geometry(), QRect(11 + 6, 2, 23, 22));
    b1->show();
    bar->SetDockedTo(nullptr);
    ASSERT_TRUE(bar->Floating());
    const QMargins f = bar->FloatingFrame();
    EXPECT_EQ(bar->size(), QSize(52 + 8 + f.left() + f.right(), 25 + f.top() + f.bottom()));
    bar->SetFloatRightX(31);
    EXPECT_EQ(bar->ClientRect().size(), QSize(31, 2 + 22 + 6 + 22 + 1));
    ASSERT_EQ(bar->LineSeparators().size(), 1u);
    EXPECT_EQ(bar->LineSeparators()[0].Y, 30);
}

TEST(Toolbar, SeparatorOnlyOnToolbars)
{
    QWidget plain;
    try {
        TToolbarSep sep(&plain);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TToolbarSep can only be placed on a TToolbar");
    }
}

}  // namespace
