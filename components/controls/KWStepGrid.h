#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

#include "KWControlEvents.h"

// Geometry of a step grid, in pixels of the control: a sunken two-pixel border, then the cells
// row by row and column by column, each followed by a one-pixel grid line on its right and below.
// All columns are one width; each row has its own height.
struct KWStepGridLayout {
    static constexpr int kBorder = 2;    // the sunken edge around the cells
    static constexpr int kGridLine = 1;  // the line after each cell

    int columnWidth = 11;
    std::vector<int> rowHeights;  // one per row

    int columnCount = 0;
    int RowCount() const { return static_cast<int>(rowHeights.size()); }

    // The cell's rectangle without its grid lines; empty for a cell outside the grid.
    QRect CellRect(int column, int row) const;
    // The cell under `point`: a grid line belongs to the cell on its left or above. False (column
    // and row left alone) for a point on the border or beyond the last cell.
    bool CellAt(QPoint point, int& column, int& row) const;
    // The control's size: the cells, their lines and the border on both sides.
    QSize ControlSize() const;
};

// A grid of small cells for step patterns (one column per step, one row per voice or per kind of
// step data), with no fixed rows or columns and no scroll bars: every cell is always in view.
// What a cell shows and what a click means belong to the window: it paints each cell in
// OnDrawCell and acts in OnMouseDown, OnMouseUp and OnKeyDown, finding the cell with MouseToCell.
// The grid keeps a current cell, which a click sets (a drag with the button held carries it from
// cell to cell) and the arrow, Home and End keys move; it is framed while the grid has the focus.
// UI thread.
class KWStepGrid : public QWidget {
    Q_OBJECT

public:
    explicit KWStepGrid(QWidget* parent = nullptr);

    // The shape: `columns` columns of `columnWidth` pixels and one row per height given. The
    // control takes the size the shape needs; the current cell stays inside it.
    void SetShape(int columns, int columnWidth, std::vector<int> rowHeights);
    const KWStepGridLayout& Layout() const { return layout; }
    int ColCount() const { return layout.columnCount; }
    int RowCount() const { return layout.RowCount(); }

    QRect CellRect(int column, int row) const { return layout.CellRect(column, row); }
    bool MouseToCell(QPoint point, int& column, int& row) const { return layout.CellAt(point, column, row); }

    int Col() const { return currentColumn; }
    int Row() const { return currentRow; }
    // Moves the current cell (clamped to the grid) and repaints the cells involved.
    void SetCurrentCell(int column, int row);

    // Repaints one cell (after the window changed what it shows).
    void InvalidateCell(int column, int row);

    // The usual picture of an on/off step: the cell shrunk by one pixel on every side, filled with
    // the window-text colour (Text) when on, else with the window colour (Base).
    static void PaintStepCell(QPainter& p, const QRect& cell, bool on, const QPalette& palette);

    // Paints one cell inside `cell` (the grid lines are drawn by the grid). Without it a cell shows
    // the window colour.
    std::function<void(QPainter& p, int column, int row, const QRect& cell)> OnDrawCell;
    KWControlMouse OnMouseDown;  // any button, after the current cell moved to the cell clicked
    KWControlMouse OnMouseUp;    // any button
    // A key pressed while the grid has the focus, before the grid moves its current cell.
    std::function<void(QObject* sender, int key, Qt::KeyboardModifiers shift)> OnKeyDown;

    QSize sizeHint() const override { return layout.ControlSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KWStepGridLayout layout;
    int currentColumn = 0;
    int currentRow = 0;
};
