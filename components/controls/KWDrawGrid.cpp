/*
 * Lays out, paints and navigates a grid of equal cells. The free functions map cells to pixels and
 * back. The widget keeps the counts, the sizes and the current cell. Painting fills the
 * background, draws the lines, lets OnDrawCell paint each cell clipped inside the border, frames
 * the current cell and ends with the sunken edge. Setters keep every count and size at least one
 * and re-clamp the current cell.
 */
#include "KWDrawGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

#include "KWBevel.h"

QRect KWDrawGridCellRect(int col, int row, int colWidth, int rowHeight, int border)
{
    // Each cell takes its size plus one pixel of line. With colWidth 64 and border 2, column 1
    // starts at x = 2 + 65 = 67.
    return {border + col * (colWidth + 1), border + row * (rowHeight + 1), colWidth, rowHeight};
}

bool KWDrawGridCellAt(QPoint point, int cols, int rows, int colWidth, int rowHeight, int& col, int& row, int border)
{
    const int x = point.x() - border;
    const int y = point.y() - border;
    // Points above or left of the border hit no cell, and neither does any point when a size is
    // zero or less.
    if (x < 0 || y < 0 || colWidth <= 0 || rowHeight <= 0) return false;
    const int c = x / (colWidth + 1);
    const int r = y / (rowHeight + 1);
    if (c >= cols || r >= rows) return false;
    // The pixel at offset colWidth within each pitch is the line: with colWidth 64 and border 2, x
    // = 66 is a line.
    if (x % (colWidth + 1) == colWidth || y % (rowHeight + 1) == rowHeight) return false;  // a grid line
    col = c;
    row = r;
    return true;
}

KWDrawGrid::KWDrawGrid(QWidget* parent) : QWidget(parent)
{
    // Taking focus by click and tab lets the arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Right presses still reach mousePressEvent, and so OnMouseDown, without a context-menu event.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KWDrawGrid::SetColCount(int n)
{
    m_cols = std::max(1, n);
    // Re-clamps the current cell, which may now lie beyond a smaller grid.
    SetCurrentCell(m_col, m_row);
    update();
}

void KWDrawGrid::SetRowCount(int n)
{
    m_rows = std::max(1, n);
    SetCurrentCell(m_col, m_row);
    update();
}

void KWDrawGrid::SetDefaultColWidth(int w)
{
    m_colWidth = std::max(1, w);
    update();
}

void KWDrawGrid::SetDefaultRowHeight(int h)
{
    m_rowHeight = std::max(1, h);
    update();
}

void KWDrawGrid::SetCurrentCell(int col, int row)
{
    // Clamping also absorbs the key moves: Left in column 0 asks for -1 and stays at 0.
    col = std::clamp(col, 0, m_cols - 1);
    row = std::clamp(row, 0, m_rows - 1);
    if (col == m_col && row == m_row) return;
    // Repaints both the old and the new cell, so the old frame disappears.
    InvalidateCell(m_col, m_row);
    m_col = col;
    m_row = row;
    InvalidateCell(m_col, m_row);
}

QRect KWDrawGrid::CellRect(int col, int row) const { return KWDrawGridCellRect(col, row, m_colWidth, m_rowHeight); }

bool KWDrawGrid::MouseToCell(QPoint point, int& col, int& row) const
{
    return KWDrawGridCellAt(point, m_cols, m_rows, m_colWidth, m_rowHeight, col, row);
}

// Grown by a pixel on each side to take in the lines around the cell, where the focus frame may
// reach.
void KWDrawGrid::InvalidateCell(int col, int row) { update(CellRect(col, row).adjusted(-1, -1, 1, 1)); }

// For 5 columns of 64 pixels: 5 * 65 + 3 = 328. The last column's line at x = 326 falls on the
// right border's first pixel.
QSize KWDrawGrid::sizeHint() const { return {m_cols * (m_colWidth + 1) + 3, m_rows * (m_rowHeight + 1) + 3}; }

void KWDrawGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    // The lines: one pixel after every cell, in the colour of the window's face.
    p.setPen(pal.color(QPalette::Button));
    for (int c = 0; c < m_cols; ++c) {
        const int x = CellRect(c, 0).right() + 1;
        p.drawLine(x, 2, x, height() - 3);
    }
    for (int r = 0; r < m_rows; ++r) {
        const int y = CellRect(0, r).bottom() + 1;
        p.drawLine(2, y, width() - 3, y);
    }
    // Cells beyond the widget's size, and whatever OnDrawCell paints, cannot cover the two-pixel
    // edge.
    p.setClipRect(rect().adjusted(2, 2, -2, -2));
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            const QRect cell = CellRect(c, r);
            const bool current = c == m_col && r == m_row;
            // Without focus, the current cell is filled with the highlight colour before its owner
            // paints over it.
            if (current && !hasFocus()) p.fillRect(cell, pal.color(QPalette::Highlight));
            if (OnDrawCell) {
                // Saving and restoring keeps the handler's pen, brush or transform from reaching
                // the next cell or the focus frame.
                p.save();
                OnDrawCell(this, p, c, r, cell, current);
                p.restore();
            }
            // The focus frame comes after the owner's painting, so it stays visible.
            if (current && hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = cell;
                focus.backgroundColor = pal.color(QPalette::Base);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
            }
        }
    }
    // The edge is drawn on the outermost pixels, which the clip excludes.
    p.setClipping(false);
    KWDrawEdge(p, rect(), KWEdge::Sunken, pal, false);
}

void KWDrawGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // OnMouseDown hears every press before the current cell moves.
    KWRaiseMouse(OnMouseDown, this, event);
    int col = 0;
    int row = 0;
    // Only a left press on a cell moves the current cell; a press on a line or the border leaves
    // it.
    if (event->button() == Qt::LeftButton && MouseToCell(pt, col, row)) SetCurrentCell(col, row);
    event->accept();
}

void KWDrawGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: SetCurrentCell(m_col - 1, m_row); break;
    case Qt::Key_Right: SetCurrentCell(m_col + 1, m_row); break;
    case Qt::Key_Up: SetCurrentCell(m_col, m_row - 1); break;
    case Qt::Key_Down: SetCurrentCell(m_col, m_row + 1); break;
    case Qt::Key_Home: SetCurrentCell(0, m_row); break;
    case Qt::Key_End: SetCurrentCell(m_cols - 1, m_row); break;
    default:
        // A key the grid does not use goes to OnKeyDown when one is assigned. Otherwise it goes to
        // QWidget, which leaves it for the parent.
        if (OnKeyDown) {
            OnKeyDown(this, event->key(), event->modifiers());
            event->accept();
        } else {
            QWidget::keyPressEvent(event);
        }
        // Returns here so the handled-key accept below is skipped.
        return;
    }
    event->accept();
}

void KWDrawGrid::focusInEvent(QFocusEvent* event)
{
    // A focus change switches the current cell between the focus frame and the highlight, so that
    // cell repaints.
    InvalidateCell(m_col, m_row);
    QWidget::focusInEvent(event);
}

void KWDrawGrid::focusOutEvent(QFocusEvent* event)
{
    InvalidateCell(m_col, m_row);
    QWidget::focusOutEvent(event);
}
