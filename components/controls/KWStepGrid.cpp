/*
 * Lays out and runs a grid of cells with one current cell moved by mouse and arrow keys.
 * KWStepGridLayout turns a column count, one column width and per-row heights into cell
 * rectangles, hit tests and the control's size, with a border around and a grid line after each
 * cell. The widget paints each cell through OnDrawCell and keeps the current cell clamped inside
 * the shape, repainting only the cells it leaves and enters.
 */
#include "KWStepGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "KWBevel.h"

QRect KWStepGridLayout::CellRect(int column, int row) const
{
    // Out-of-range cells give an empty rectangle, which callers use to skip repaints. Row 2 starts
    // at kBorder + h0 + h1 + 2 * kGridLine.
    if (column < 0 || column >= columnCount || row < 0 || row >= RowCount()) return {};
    int top = kBorder;
    for (int r = 0; r < row; ++r) top += rowHeights[static_cast<size_t>(r)] + kGridLine;
    return {kBorder + column * (columnWidth + kGridLine), top, columnWidth, rowHeights[static_cast<size_t>(row)]};
}

bool KWStepGridLayout::CellAt(QPoint point, int& column, int& row) const
{
    const int x = point.x() - kBorder, y = point.y() - kBorder;
    if (x < 0 || y < 0 || columnWidth <= 0) return false;
    // Each column owns the grid line after it, so a point on that line hits the cell to its left,
    // and likewise for rows; points past the last column or row miss.
    const int c = x / (columnWidth + kGridLine);
    if (c >= columnCount) return false;
    int top = 0;
    for (int r = 0; r < RowCount(); ++r) {
        top += rowHeights[static_cast<size_t>(r)] + kGridLine;
        if (y < top) {
            column = c;
            row = r;
            return true;
        }
    }
    return false;
}

QSize KWStepGridLayout::ControlSize() const
{
    int height = 0;
    // Every column and row adds one grid line, the last included, plus the border on each side.
    for (int h : rowHeights) height += h + kGridLine;
    return {2 * kBorder + columnCount * (columnWidth + kGridLine), 2 * kBorder + height};
}

KWStepGrid::KWStepGrid(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A right click is a click on a cell like any other, never a context menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void KWStepGrid::SetShape(int columns, int columnWidth, std::vector<int> rowHeights)
{
    // Negative counts become zero and sizes at least 1 pixel; the current cell is then pulled into
    // the new shape, or to 0, 0 when the grid is empty.
    layout.columnCount = std::max(columns, 0);
    layout.columnWidth = std::max(columnWidth, 1);
    for (int& h : rowHeights) h = std::max(h, 1);
    layout.rowHeights = std::move(rowHeights);
    resize(layout.ControlSize());
    currentColumn = std::clamp(currentColumn, 0, std::max(ColCount() - 1, 0));
    currentRow = std::clamp(currentRow, 0, std::max(RowCount() - 1, 0));
    update();
}

void KWStepGrid::SetCurrentCell(int column, int row)
{
    // Clamping keeps arrow keys at the edges inside the grid; only the old and new cells are
    // repainted.
    column = std::clamp(column, 0, std::max(ColCount() - 1, 0));
    row = std::clamp(row, 0, std::max(RowCount() - 1, 0));
    if (column == currentColumn && row == currentRow) return;
    InvalidateCell(currentColumn, currentRow);
    currentColumn = column;
    currentRow = row;
    InvalidateCell(currentColumn, currentRow);
}

void KWStepGrid::InvalidateCell(int column, int row)
{
    const QRect cell = CellRect(column, row);
    if (!cell.isEmpty()) update(cell);
}

void KWStepGrid::PaintStepCell(QPainter& p, const QRect& cell, bool on, const QPalette& palette)
{
    // The one-pixel inset leaves the cell's edge unpainted around the step mark.
    p.fillRect(cell.adjusted(1, 1, -1, -1), palette.color(on ? QPalette::Text : QPalette::Base));
}

void KWStepGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // The grid lines show through wherever no cell is painted; the window colour of the cells is
    // often white, so the lines take the mid shade, which stays visible against it.
    p.fillRect(rect(), pal.color(QPalette::Mid));
    KWDrawEdge(p, rect(), KWEdge::Sunken, pal, false);
    for (int row = 0; row < RowCount(); ++row)
        for (int column = 0; column < ColCount(); ++column) {
            const QRect cell = CellRect(column, row);
            p.save();
            // Each cell is clipped and pre-filled with the base colour, so OnDrawCell cannot paint
            // over grid lines or neighbours.
            p.setClipRect(cell);
            p.fillRect(cell, pal.color(QPalette::Base));
            if (OnDrawCell) OnDrawCell(p, column, row, cell);
            p.restore();
        }
    if (hasFocus() && ColCount() > 0 && RowCount() > 0) {
        // The current cell's dotted frame, as list and grid controls mark the item keys act on.
        QPen pen(pal.color(QPalette::Highlight), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the one-pixel pen's outline inside the cell.
        p.drawRect(CellRect(currentColumn, currentRow).adjusted(0, 0, -1, -1));
    }
}

void KWStepGrid::mousePressEvent(QMouseEvent* event)
{
    int column = 0, row = 0;
    // Any button, the right one included, moves the current cell before OnMouseDown fires, so the
    // handler sees the clicked cell as current.
    if (MouseToCell(event->position().toPoint(), column, row)) SetCurrentCell(column, row);
    KWRaiseMouse(OnMouseDown, this, event);
}

void KWStepGrid::mouseMoveEvent(QMouseEvent* event)
{
    int column = 0, row = 0;
    // Holding the left button drags the current cell along; no mouse-move event is raised.
    if ((event->buttons() & Qt::LeftButton) && MouseToCell(event->position().toPoint(), column, row))
        SetCurrentCell(column, row);
}

void KWStepGrid::mouseReleaseEvent(QMouseEvent* event) { KWRaiseMouse(OnMouseUp, this, event); }

void KWStepGrid::keyPressEvent(QKeyEvent* event)
{
    // OnKeyDown sees every key first; only navigation keys are accepted here, the rest go to
    // QWidget.
    if (OnKeyDown) OnKeyDown(this, event->key(), event->modifiers());
    switch (event->key()) {
    case Qt::Key_Left: SetCurrentCell(currentColumn - 1, currentRow); break;
    case Qt::Key_Right: SetCurrentCell(currentColumn + 1, currentRow); break;
    case Qt::Key_Up: SetCurrentCell(currentColumn, currentRow - 1); break;
    case Qt::Key_Down: SetCurrentCell(currentColumn, currentRow + 1); break;
    case Qt::Key_Home: SetCurrentCell(0, currentRow); break;
    // With no columns the clamp keeps End at column 0.
    case Qt::Key_End: SetCurrentCell(ColCount() - 1, currentRow); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void KWStepGrid::focusInEvent(QFocusEvent* event)
{
    // The focus frame shows only while focused, so gaining or losing focus repaints the current
    // cell.
    InvalidateCell(currentColumn, currentRow);
    QWidget::focusInEvent(event);
}

void KWStepGrid::focusOutEvent(QFocusEvent* event)
{
    InvalidateCell(currentColumn, currentRow);
    QWidget::focusOutEvent(event);
}
