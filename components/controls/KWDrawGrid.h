#pragma once

#include <QWidget>

#include <functional>

#include "KWControlEvents.h"

class QPainter;

// A grid of cells its owner paints: ColCount x RowCount cells of DefaultColWidth x DefaultRowHeight
// pixels with a one-pixel line after every cell, inside a sunken two-pixel border. One cell is the
// current cell: a click selects the cell under the mouse, the arrow keys, Home and End move it; it
// shows a focus frame while the grid has the focus and a highlight frame otherwise. The grid has no
// context menu of its own: right clicks arrive through OnMouseDown.

// Where cell (col, row) lies in a grid's client area, for the cell size and the border.
QRect KWDrawGridCellRect(int col, int row, int colWidth, int rowHeight, int border = 2);
// The cell under `point`, or false when the point lies on a line, the border or outside every cell.
bool KWDrawGridCellAt(QPoint point, int cols, int rows, int colWidth, int rowHeight, int& col, int& row,
                      int border = 2);

class KWDrawGrid : public QWidget {
    Q_OBJECT

public:
    explicit KWDrawGrid(QWidget* parent = nullptr);

    int GetColCount() const { return m_cols; }
    void SetColCount(int n);
    int GetRowCount() const { return m_rows; }
    void SetRowCount(int n);
    int GetDefaultColWidth() const { return m_colWidth; }
    void SetDefaultColWidth(int w);
    int GetDefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int h);
    // The current cell.
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    void SetCurrentCell(int col, int row);  // clamped to the grid

    QRect CellRect(int col, int row) const;
    bool MouseToCell(QPoint point, int& col, int& row) const;
    // Repaints one cell (all cells: update()).
    void InvalidateCell(int col, int row);

    // Paints cell (col, row) into `rect` (its full area, lines excluded); the grid has already
    // filled it with the window colour and drawn the current cell's frame around it. `current`:
    // the cell is the current cell.
    std::function<void(KWDrawGrid* sender, QPainter& painter, int col, int row, QRect rect, bool current)> OnDrawCell;
    // A press of any button, before the grid moves its current cell to the cell under a left click.
    KWControlMouse OnMouseDown;
    // A key press the grid does not use itself (everything but the arrows, Home and End).
    std::function<void(KWDrawGrid* sender, int key, Qt::KeyboardModifiers shift)> OnKeyDown;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_cols = 5;
    int m_rows = 5;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    int m_col = 0;
    int m_row = 0;
};
