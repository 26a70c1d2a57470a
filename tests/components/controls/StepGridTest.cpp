/*
 * Tests the step grid and the layout that places its cells: a 2-pixel border surrounds the grid,
 * and each cell is followed by a 1-pixel line to its right and below. PatternGrid connects the
 * grid's paint, mouse and key callbacks to one bit word per row, so each test can see which cells
 * a click or a key toggled. The tests cover cell rectangles and hit testing, sizing, clamping of
 * the current cell, painting, clicks, drags, keyboard movement and the focus mark.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdint>
#include <vector>

#include "KWStepGrid.h"
#include "WidgetEvents.h"

namespace {

// A grid over a pattern of bit words, one per row, toggled as the sequencer windows toggle them.
struct PatternGrid {
    // The initialiser list sizes words from heights before the body runs, so the count is read
    // before heights is moved into SetShape.
    PatternGrid(int columns, int width, std::vector<int> heights) : words(heights.size(), 0u)
    {
        grid.SetShape(columns, width, std::move(heights));
        // Each callback captures this, so a PatternGrid must stay where it was built; a copy's
        // grid would still call back into the original.
        grid.OnDrawCell = [this](QPainter& p, int c, int r, const QRect& cell) {
            ++drawn;
            // Column c reads bit c of row r's word, so a grid can use at most 32 columns.
            KWStepGrid::PaintStepCell(p, cell, (words[static_cast<size_t>(r)] >> c) & 1u, grid.palette());
        };
        grid.OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            int c = 0, r = 0;
            // MouseToCell returns false on the border and beyond the last cell, so those clicks
            // toggle nothing.
            if (grid.MouseToCell({x, y}, c, r)) Toggle(c, r);
        };
        grid.OnKeyDown = [this](QObject*, int key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Space) Toggle(grid.Col(), grid.Row());
        };
    }
    void Toggle(int c, int r)
    {
        // XOR flips only this step; a second toggle of the same cell clears it again.
        words[static_cast<size_t>(r)] ^= 1u << c;
        // Only this cell is marked for repaint, so the next paint calls OnDrawCell for it with the
        // new bit.
        grid.InvalidateCell(c, r);
    }
    QPoint Centre(int c, int r) const { return grid.CellRect(c, r).center(); }

    KWStepGrid grid;
    std::vector<uint32_t> words;
    // Counts OnDrawCell calls, so a test can check that one paint reached every cell.
    int drawn = 0;
};

TEST(StepGrid, CellsFollowTheBorderAndOneLineAfterEachCell)
{
    KWStepGridLayout layout;
    layout.columnCount = 16;
    layout.columnWidth = 22;
    layout.rowHeights = {8, 8, 8, 17};
    // Each column takes 22 + 1 = 23 pixels and each row its height + 1, inside a 2-pixel border on
    // each side: 4 + 368 = 372 wide and 4 + 45 = 49 high.
    EXPECT_EQ(layout.ControlSize(), QSize(2 + 2 + 16 * 23, 2 + 2 + 9 + 9 + 9 + 18));
    EXPECT_EQ(layout.CellRect(0, 0), QRect(2, 2, 22, 8));
    // Cell (1, 1) starts one column pitch (23) and one row pitch (9) past the border: x 25, y 11.
    EXPECT_EQ(layout.CellRect(1, 1), QRect(2 + 23, 2 + 9, 22, 8));
    // Rows 0 to 2 take 3 × 9 = 27 pixels, so row 3 starts at y 29.
    EXPECT_EQ(layout.CellRect(15, 3), QRect(2 + 15 * 23, 2 + 27, 22, 17));
    // An index past the last column or row, or a negative one, gives an empty rectangle instead of
    // a cell.
    EXPECT_TRUE(layout.CellRect(16, 0).isEmpty());
    EXPECT_TRUE(layout.CellRect(0, 4).isEmpty());
    EXPECT_TRUE(layout.CellRect(-1, 0).isEmpty());

    struct Case {
        QPoint point;
        bool inside;
        int column, row;
    };
    // The last line pixel is x 2 + 15 × 23 + 22 = 369 and y 29 + 17 = 46; one pixel further right
    // or down misses.
    const Case cases[] = {
        {{2, 2}, true, 0, 0},         // the first pixel of the first cell
        {{24, 2}, true, 0, 0},        // the line right of cell 0 belongs to it
        {{25, 10}, true, 1, 0},       // the line below row 0 belongs to it
        {{25, 11}, true, 1, 1},
        {{369, 46}, true, 15, 3},     // the last pixel of the last line
        {{1, 5}, false, -1, -1},      // the border
        {{5, 1}, false, -1, -1},
        {{370, 5}, false, -1, -1},    // right of the last column
        {{5, 47}, false, -1, -1},     // below the last row
        {{-3, -3}, false, -1, -1},
    };
    for (const Case& c : cases) {
        // Both start at -1, and a miss is expected to leave them at -1.
        int column = -1, row = -1;
        EXPECT_EQ(layout.CellAt(c.point, column, row), c.inside) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(column, c.column) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(row, c.row) << c.point.x() << "," << c.point.y();
    }
}

TEST(StepGrid, TakesTheSizeOfItsShapeAndKeepsTheCurrentCellInside)
{
    KWStepGrid grid;
    grid.SetShape(32, 11, {16, 16, 16, 16, 16});
    // 32 columns of 11 + 1 and five rows of 16 + 1 inside the border: 388 × 89.
    EXPECT_EQ(grid.size(), QSize(4 + 32 * 12, 4 + 5 * 17));
    // Out-of-range coordinates are clamped to the last column and row; the later SetShape clamps
    // the current cell again to the smaller shape.
    grid.SetCurrentCell(40, 9);
    EXPECT_EQ(grid.Col(), 31);
    EXPECT_EQ(grid.Row(), 4);
    grid.SetShape(16, 11, {16, 16});
    EXPECT_EQ(grid.Col(), 15);
    EXPECT_EQ(grid.Row(), 1);
    grid.SetCurrentCell(-3, -3);
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.Row(), 0);
}

TEST(StepGrid, PaintsEveryCellThroughTheWindowAndTheLinesBetween)
{
    PatternGrid g(32, 11, {16, 16, 16, 16, 16});
    // Row 0 has only the first column on, row 1 only column 31, row 2 none, row 3 all, and row 4
    // columns 0 and 16.
    g.words = {0x1u, 0x80000000u, 0x0u, 0xffffffffu, 0x00010001u};
    const QImage image = g.grid.grab().toImage();
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QStringLiteral(TESSIVOX_RENDER_DIR "/step_grid.png"));
    // One grab calls OnDrawCell 32 × 5 = 160 times in total.
    EXPECT_EQ(g.drawn, 32 * 5);
    const QPalette& pal = g.grid.palette();
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 32; ++c) {
            const QRect cell = g.grid.CellRect(c, r);
            const bool on = (g.words[static_cast<size_t>(r)] >> c) & 1u;
            // The middle shows the step; the cell's outer pixel ring stays the window colour.
            EXPECT_EQ(image.pixel(cell.center()), pal.color(on ? QPalette::Text : QPalette::Base)) << c << "," << r;
            // The top-left pixel belongs to the cell's outer ring, which stays Base even when the
            // step is on.
            EXPECT_EQ(image.pixel(cell.topLeft()), pal.color(QPalette::Base)) << c << "," << r;
            // The column right after a cell is the grid line, drawn in Mid.
            EXPECT_EQ(image.pixel(cell.right() + 1, cell.center().y()), pal.color(QPalette::Mid));  // grid line
        }
}

TEST(StepGrid, ClicksToggleTheCellUnderTheMouseWithAnyButtonAndNothingOutside)
{
    PatternGrid g(16, 22, {8, 8, 8, 17});
    // Left, right and middle buttons all reach OnMouseDown, and each toggles its cell.
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::NoModifier, g.Centre(3, 0));
    QTest::mouseClick(&g.grid, Qt::RightButton, Qt::NoModifier, g.Centre(15, 2));
    QTest::mouseClick(&g.grid, Qt::MiddleButton, Qt::NoModifier, g.Centre(0, 1));
    // Cell (3, 0) set bit 3 of row 0, (0, 1) set bit 0 of row 1, and (15, 2) set bit 15 of row 2.
    EXPECT_EQ(g.words, (std::vector<uint32_t>{1u << 3, 1u << 0, 1u << 15, 0u}));
    EXPECT_EQ(g.grid.Col(), 0);  // the last click set the current cell
    EXPECT_EQ(g.grid.Row(), 1);
    // This click also makes (3, 0) the current cell, which the clicks outside below must not
    // change.
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::NoModifier, g.Centre(3, 0));
    EXPECT_EQ(g.words[0], 0u);  // a second click clears it again

    // The border and the space beyond the last cell hit nothing.
    g.grid.resize(g.grid.width() + 20, g.grid.height() + 20);
    // Two of these points lie on the border and two in the added space; none toggles a bit or
    // moves the current cell.
    for (QPoint outside : {QPoint(0, 1), QPoint(1, 20), QPoint(g.grid.width() - 5, 5), QPoint(5, g.grid.height() - 5)})
        QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::NoModifier, outside);
    EXPECT_EQ(g.words, (std::vector<uint32_t>{0u, 1u << 0, 1u << 15, 0u}));
    EXPECT_EQ(g.grid.Col(), 3);
    EXPECT_EQ(g.grid.Row(), 0);
}

TEST(StepGrid, ADragCarriesTheCurrentCellButTogglesOnlyWhereItStarted)
{
    PatternGrid g(32, 11, {16, 16, 16, 16, 16});
    int ups = 0;
    QPoint upAt;
    g.grid.OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        ++ups;
        upAt = {x, y};
    };
    // Only the press toggles, at (2, 1); the moves through (3, 1) to (6, 1) and down to (6, 3)
    // move the current cell without toggling.
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, g.Centre(2, 1));
    for (int c = 3; c <= 6; ++c) DragMove(&g.grid, g.Centre(c, 1));
    DragMove(&g.grid, g.Centre(6, 3));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, g.Centre(6, 3));
    EXPECT_EQ(g.words[1], 1u << 2);
    EXPECT_EQ(g.words[3], 0u);
    EXPECT_EQ(g.grid.Col(), 6);
    EXPECT_EQ(g.grid.Row(), 3);
    // OnMouseUp fires once, at the release point.
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(upAt, g.Centre(6, 3));
}

TEST(StepGrid, ArrowsHomeAndEndMoveTheCurrentCellAndSpaceReachesTheWindow)
{
    PatternGrid g(16, 22, {8, 8, 8, 17});
    // The grid is shown and focused so that QTest key events reach it.
    g.grid.show();
    g.grid.setFocus();
    // The current cell starts at (0, 0), so Space sets bit 0 of row 0.
    QTest::keyClick(&g.grid, Qt::Key_Space);
    EXPECT_EQ(g.words[0], 1u);
    QTest::keyClick(&g.grid, Qt::Key_Right);
    QTest::keyClick(&g.grid, Qt::Key_Right);
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QTest::keyClick(&g.grid, Qt::Key_Space);
    EXPECT_EQ(g.words[1], 1u << 2);
    // End moves to column 15 and Right stays there; two Ups from row 1 stop at row 0, so Space
    // sets bit 15 of row 0.
    QTest::keyClick(&g.grid, Qt::Key_End);
    QTest::keyClick(&g.grid, Qt::Key_Right);  // stays on the last column
    QTest::keyClick(&g.grid, Qt::Key_Up);
    QTest::keyClick(&g.grid, Qt::Key_Up);     // stays on the first row
    QTest::keyClick(&g.grid, Qt::Key_Space);
    EXPECT_EQ(g.words[0], 1u | 1u << 15);
    // Home returns to both the first column and the first row.
    QTest::keyClick(&g.grid, Qt::Key_Home);
    EXPECT_EQ(g.grid.Col(), 0);
    EXPECT_EQ(g.grid.Row(), 0);
}

TEST(StepGrid, MarksTheCurrentCellOnlyWhileFocused)
{
    PatternGrid g(8, 11, {16, 16});
    g.grid.SetCurrentCell(2, 1);
    const QRect cell = g.grid.CellRect(2, 1);
    const QColor highlight = g.grid.palette().color(QPalette::Highlight);
    // Pixels of the focus colour along the cell's edges.
    auto marked = [&] {
        const QImage image = g.grid.grab().toImage();
        int n = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            n += (image.pixel(x, cell.top()) == highlight) + (image.pixel(x, cell.bottom()) == highlight);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            n += (image.pixel(cell.left(), y) == highlight) + (image.pixel(cell.right(), y) == highlight);
        return n;
    };
    // Before the grid is shown and focused, no edge pixel has the highlight colour.
    EXPECT_EQ(marked(), 0);
    g.grid.show();
    g.grid.activateWindow();
    g.grid.setFocus();
    // QTRY_VERIFY keeps processing events until focus arrives or a timeout passes, because window
    // activation may not take effect immediately.
    QTRY_VERIFY(g.grid.hasFocus());
    EXPECT_GT(marked(), 10);
    // Once the current cell moves to (3, 1), cell (2, 1) loses its mark.
    g.grid.SetCurrentCell(3, 1);
    EXPECT_EQ(marked(), 0) << "the mark moves with the current cell";
}

}  // namespace
