/*
 * Checks the owner-drawn grid in two ways. The free helpers place 16-pixel cells between one-pixel
 * lines inside a two-pixel border. A 4 x 3 grid has owner callbacks that record each painted cell,
 * each mouse press with the current cell at that moment, and each key that reaches the owner. The
 * tests drive that grid with clicks, key presses and a grab, then compare what was recorded and
 * the grabbed pixels.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <vector>

#include "../WidgetEvents.h"
#include "KWDrawGrid.h"

namespace {

TEST(DrawGrid, CellsSitBetweenOnePixelLinesInsideTheBorder)
{
    EXPECT_EQ(KWDrawGridCellRect(0, 0, 16, 16), QRect(2, 2, 16, 16));
    // Each step across is the 16-pixel cell plus its one-pixel line, so cell (3, 1) starts at x =
    // 2 + 51 = 53 and y = 2 + 17 = 19.
    EXPECT_EQ(KWDrawGridCellRect(3, 1, 16, 16), QRect(2 + 3 * 17, 2 + 17, 16, 16));
    // Col and row are checked only for points expected inside a cell; (17, 17) is the first cell's
    // last pixel and (18, 5) the line after it.
    struct Case {
        QPoint point;
        bool inside;
        int col, row;
    } cases[] = {
        {{2, 2}, true, 0, 0},     {{17, 17}, true, 0, 0},  // the first cell's corners
        {{18, 5}, false, 0, 0},   {{5, 18}, false, 0, 0},  // the lines after it
        {{19, 19}, true, 1, 1},   {{1, 5}, false, 0, 0},   // the border
        {{2 + 4 * 17, 5}, false, 0, 0},                    // past the last column
        {{2 + 3 * 17 + 15, 2 + 3 * 17}, true, 3, 3},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes an output left unset fail the comparison.
        int col = -1;
        int row = -1;
        EXPECT_EQ(KWDrawGridCellAt(c.point, 4, 4, 16, 16, col, row), c.inside) << c.point.x() << "," << c.point.y();
        if (c.inside) {
            EXPECT_EQ(col, c.col);
            EXPECT_EQ(row, c.row);
        }
    }
}

struct Grid {
    Grid()
    {
        grid.SetColCount(4);
        grid.SetRowCount(3);
        grid.SetDefaultColWidth(16);
        grid.SetDefaultRowHeight(16);
        // The size hint fits all 4 x 3 cells, so a grab paints every one of them.
        grid.resize(grid.sizeHint());
        // Each call is logged as col + 10 * row, so cell (1, 2) logs 21; only that cell gets a
        // black fill, inset one pixel.
        grid.OnDrawCell = [this](KWDrawGrid*, QPainter& p, int col, int row, QRect rect, bool) {
            drawn.push_back(col + 10 * row);
            if (col == 1 && row == 2) p.fillRect(rect.adjusted(1, 1, -1, -1), Qt::black);
        };
        grid.OnMouseDown = [this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            buttons.push_back(b);
            // The current cell is read inside the callback, so the test can tell whether the owner
            // ran before the click moved the selection.
            currentAtPress = {grid.Col(), grid.Row()};
        };
        grid.OnKeyDown = [this](KWDrawGrid*, int key, Qt::KeyboardModifiers) { keys.push_back(key); };
    }
    KWDrawGrid grid;
    std::vector<int> drawn;
    std::vector<Qt::MouseButton> buttons;
    std::vector<int> keys;
    QPoint currentAtPress;
};

TEST(DrawGrid, LeftClickSelectsAfterTheOwnerSawThePress)
{
    Grid g;
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::NoModifier, g.grid.CellRect(2, 1).center());
    ASSERT_EQ(g.buttons.size(), 1u);
    EXPECT_EQ(g.currentAtPress, QPoint(0, 0)) << "the owner sees the press first";
    EXPECT_EQ(g.grid.Col(), 2);
    EXPECT_EQ(g.grid.Row(), 1);
    // A right click reaches the owner and leaves the current cell; no context menu event is made.
    QTest::mouseClick(&g.grid, Qt::RightButton, Qt::NoModifier, g.grid.CellRect(0, 0).center());
    EXPECT_EQ(g.buttons.back(), Qt::RightButton);
    EXPECT_EQ(g.grid.Col(), 2);
    EXPECT_EQ(g.grid.contextMenuPolicy(), Qt::PreventContextMenu);
}

TEST(DrawGrid, ArrowsMoveTheCurrentCellWithinTheGridAndOtherKeysGoToTheOwner)
{
    Grid g;
    g.grid.show();
    g.grid.setFocus();
    // Each step gives the cell expected after the key: Left and Up stay at (0, 0), Down stays on
    // the last row 2, End jumps to column 3 and Home to column 0, keeping the row.
    struct Step {
        Qt::Key key;
        int col, row;
    } steps[] = {
        {Qt::Key_Left, 0, 0},  {Qt::Key_Up, 0, 0},    {Qt::Key_Right, 1, 0}, {Qt::Key_Down, 1, 1},
        {Qt::Key_Down, 1, 2},  {Qt::Key_Down, 1, 2},  {Qt::Key_End, 3, 2},   {Qt::Key_Right, 3, 2},
        {Qt::Key_Home, 0, 2},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&g.grid, s.key);
        EXPECT_EQ(QPoint(g.grid.Col(), g.grid.Row()), QPoint(s.col, s.row)) << s.key;
    }
    // Arrow keys, Home and End were all handled by the grid; only Space reaches the owner's
    // callback.
    EXPECT_TRUE(g.keys.empty());
    QTest::keyClick(&g.grid, Qt::Key_Space);
    EXPECT_EQ(g.keys, std::vector<int>{Qt::Key_Space});
}

TEST(DrawGrid, OwnerPaintsEveryCellInsideItsRectangle)
{
    Grid g;
    const QImage image = g.grid.grab().toImage();
    EXPECT_EQ(g.drawn.size(), 12u);
    // Uses the 8-bit pixel-against-colour comparison from WidgetEvents.h.
    EXPECT_EQ(image.pixel(g.grid.CellRect(1, 2).center()), QColor(Qt::black));
    EXPECT_EQ(image.pixel(g.grid.CellRect(2, 2).center()), g.grid.palette().color(QPalette::Base));
    // The line between two cells keeps the grid's own colour.
    const QPoint line(g.grid.CellRect(1, 2).right() + 1, g.grid.CellRect(1, 2).center().y());
    // The pixel just right of cell (1, 2) lies on the one-pixel line between columns.
    EXPECT_EQ(image.pixel(line), g.grid.palette().color(QPalette::Button));
}

}  // namespace
