#include "KWFlagBreakpointEdit.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A time a flag may take: not a number gives false; otherwise it is kept between the song's start
// and the largest finite time, so no flag stands before 0 and none is ever infinite.
bool FlagTime(double& t)
{
    if (std::isnan(t)) return false;
    t = std::clamp(t, 0.0, std::numeric_limits<double>::max());
    return true;
}

// Event positions in whole pixels, truncated like every conversion to an integer.
int Pixel(qreal v) { return static_cast<int>(std::floor(v)); }

}  // namespace

template <class Point>
KWFlagBreakpointEdit<Point>::KWFlagBreakpointEdit(QWidget* owner, const KWFlagShape& shape_)
    : KWTimelinePanel(owner), shape(shape_)
{
}

template <class Point>
KWFlagBreakpointEdit<Point>::~KWFlagBreakpointEdit() = default;

template <class Point>
void KWFlagBreakpointEdit<Point>::SetPoints(std::vector<Point>* newPoints)
{
    CancelDrag();
    points = newPoints;
}

template <class Point>
void KWFlagBreakpointEdit<Point>::CancelDrag()
{
    dragIndex = -1;
    dragging = false;
    pulledOut = false;
    dragColumn = NoColumn;
    ResetPress();
}

template <class Point>
void KWFlagBreakpointEdit<Point>::PointToPixel(int index, int& x, int& y) const
{
    x = std::clamp(TimeToColumn((*points)[static_cast<size_t>(index)].time), -ClipColumn, ClipColumn);
    y = BaselineRow;
}

template <class Point>
int KWFlagBreakpointEdit<Point>::HandleAt(int X, int Y, int& kind) const
{
    kind = hkNone;
    if (!IsUsable()) return -1;
    // The latest flag is drawn over the earlier ones: the one the user sees is the one hit.
    for (int i = Count() - 1; i >= 0; --i) {
        if (Hidden(i)) continue;
        int x, y;  // the zones' rows are the editor's own: the baseline never moves
        PointToPixel(i, x, y);
        if (x + shape.boxLeft < X && X < x + shape.boxRight && shape.boxTop < Y && Y < shape.boxBottom) {
            kind = hkBox;
            return i;
        }
        const bool pole = x - 4 < X && X < x + 4 && 12 < Y && Y < 37;
        const bool label = x + 4 < X && X < x + 28 && 12 < Y && Y < 31;
        if (pole || label) {
            kind = hkFlag;
            return i;
        }
    }
    return -1;
}

// ---- Painting ----

template <class Point>
void KWFlagBreakpointEdit<Point>::RenderContents()
{
    PrepareBitmap();
    captionColour = KWCaptionColour(palette());
    RenderColumns(0, ClientWidth());
}

template <class Point>
void KWFlagBreakpointEdit<Point>::RenderColumns(int left, int right)
{
    if (bitmap.isNull()) {
        RenderContents();
        return;
    }
    const int w = ClientWidth(), h = ClientHeight();
    left = std::max(left, 0);
    right = std::min(right, w);
    if (right <= left) return;
    QPainter canvas(&bitmap);
    canvas.setClipRect(QRect(left, 0, right - left, std::max(h, 1)));
    const QPalette& pal = palette();
    canvas.fillRect(QRect(0, 0, w, h), pal.color(QPalette::Base));
    KWDrawCaption(canvas, GetCaption(), captionColour);
    if (!IsUsable()) return;  // too small for the timeline's mapping: background and caption only

    const int origin = std::clamp(TimeToColumn(0.0), 0, w);
    canvas.fillRect(QRect(origin, BaselineRow, w - origin, 1), pal.color(QPalette::Text));
    DrawUnderFlags(canvas);
    canvas.setFont(font());
    const auto reaches = [&](int x) { return x - StripLeft < right && x + StripRight >= left; };
    const bool grabbed = dragging && ValidIndex(dragIndex);
    for (int i = 0; i < Count(); ++i) {
        if (Hidden(i) || (grabbed && i == dragIndex)) continue;
        int x, y;
        PointToPixel(i, x, y);
        if (reaches(x)) DrawFlag(canvas, x, y, (*points)[static_cast<size_t>(i)], FlagState(i));
    }
    if (grabbed && !pulledOut) {
        int x, y;
        PointToPixel(dragIndex, x, y);
        DrawFlag(canvas, x, y, (*points)[static_cast<size_t>(dragIndex)], FlagState(dragIndex));
    }
}

template <class Point>
void KWFlagBreakpointEdit<Point>::DrawFlagBody(QPainter& canvas, int x, int y) const
{
    const QPalette& pal = palette();
    const int r = x + shape.labelRight;
    const QColor face = pal.color(QPalette::Button);
    const QPoint outline[] = {{x - 1, y - 2}, {x - 4, y - 5}, {x - 4, y - 22}, {x - 3, y - 23},
                              {r, y - 23},    {r, y - 5},     {x + 4, y - 5}};
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(face);
    canvas.setBrush(face);
    canvas.drawPolygon(outline, 7);
    // A raised tab: an outer ring in the mid tone (top, left) and the darkest shadow (right, bottom,
    // the foot), an inner ring in the highlight (top, left) and the shadow (right, bottom), so it
    // stands out on a white editor as on a dark one.
    const QColor mid = pal.color(QPalette::Mid);
    const QColor highlight = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor darkShadow = pal.color(QPalette::Shadow);
    canvas.fillRect(QRect(x - 3, y - 23, r - x + 3, 1), mid);
    canvas.fillRect(QRect(x - 4, y - 22, 1, 18), mid);
    canvas.fillRect(QRect(x - 3, y - 22, r - x + 2, 1), highlight);
    canvas.fillRect(QRect(x - 3, y - 21, 1, 16), highlight);
    canvas.fillRect(QRect(r - 1, y - 21, 1, 15), shadow);
    canvas.fillRect(QRect(x + 3, y - 6, r - x - 3, 1), shadow);
    canvas.fillRect(QRect(r, y - 23, 1, 19), darkShadow);
    canvas.fillRect(QRect(x + 4, y - 5, r - x - 4, 1), darkShadow);
    canvas.setPen(shadow);
    canvas.drawLine(x - 3, y - 5, x - 1, y - 3);
    canvas.setPen(darkShadow);
    canvas.drawLine(x - 4, y - 5, x - 1, y - 2);
    canvas.drawLine(x + 4, y - 5, x, y - 2);
    canvas.restore();
}

template <class Point>
void KWFlagBreakpointEdit<Point>::RedrawFlag(int index)
{
    if (!ValidIndex(index) || !IsUsable()) return;
    int x, y;
    PointToPixel(index, x, y);
    RenderColumns(x - StripLeft, x + StripRight + 1);
    ShowColumns(x - StripLeft, x + StripRight + 1);
}

template <class Point>
void KWFlagBreakpointEdit<Point>::RedrawAroundHandle()
{
    // The strip the flag stood in, the one it stands in now and all between (a fast drag may jump
    // far); the sentinel of a pulled-out flag is tested before any arithmetic on it.
    int left = NoColumn, right = -NoColumn;
    if (dragColumn != NoColumn) {
        left = dragColumn - StripLeft;
        right = dragColumn + StripRight + 1;
    }
    int x = NoColumn, y;
    if (!pulledOut && ValidIndex(dragIndex)) {
        PointToPixel(dragIndex, x, y);
        left = std::min(left, x - StripLeft);
        right = std::max(right, x + StripRight + 1);
    }
    if (left < right) {
        RenderColumns(left, right);
        ShowColumns(left, right);
    }
    dragColumn = x;
}

// ---- Mouse ----

template <class Point>
void KWFlagBreakpointEdit<Point>::mousePressEvent(QMouseEvent* event)
{
    MouseDown(event->button(), Pixel(event->position().x()), Pixel(event->position().y()));
}

template <class Point>
void KWFlagBreakpointEdit<Point>::mouseDoubleClickEvent(QMouseEvent* event)
{
    MouseDown(event->button(), Pixel(event->position().x()), Pixel(event->position().y()));
}

template <class Point>
void KWFlagBreakpointEdit<Point>::mouseMoveEvent(QMouseEvent* event)
{
    if (dragIndex != -1 && !(event->buttons() & Qt::LeftButton) && !EndLostPress()) return;
    MouseMove(Pixel(event->position().x()), Pixel(event->position().y()));
}

template <class Point>
void KWFlagBreakpointEdit<Point>::mouseReleaseEvent(QMouseEvent* event)
{
    MouseUp(event->button(), Pixel(event->position().x()), Pixel(event->position().y()));
}

template <class Point>
void KWFlagBreakpointEdit<Point>::MouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !points || !IsUsable()) return;
    if (dragIndex != -1 && !EndLostPress()) return;
    pulledOut = false;
    int kind = hkNone;
    dragIndex = HandleAt(x, y, kind);
    if (dragIndex == -1) {
        if (!IsOnBaseline(x, y)) return;
        double t = ColumnToTime(x);
        if (!FlagTime(t)) return;
        dragIndex = InsertPointBracketed(*points, NewFlagAt(t), OnBeginChange, OnEndChange);
        kind = hkFlag;
    }
    if (kind == hkBox) {
        dragging = false;
        BoxDown();
        return;
    }
    dragging = true;
    Refresh();  // the grabbed flag is drawn last, on top
    int column, row;
    PointToPixel(dragIndex, column, row);
    dragColumn = column;
    KWNotify(OnBeginHandleMove, this);
}

template <class Point>
bool KWFlagBreakpointEdit<Point>::EndLostPress()
{
    const bool shown = dragging && !pulledOut;
    CancelDrag();
    Refresh();
    return !shown || KWNotifyAlive(OnEndHandleMove, this);
}

template <class Point>
bool KWFlagBreakpointEdit<Point>::MoveDraggedFlag(double t)
{
    std::vector<Point>& p = *points;
    size_t i = static_cast<size_t>(dragIndex);
    p[i].time = t;
    bool swapped = false;
    // Equal times never swap; both loops stay inside the vector.
    while (i > 0 && p[i].time < p[i - 1].time) {
        std::swap(p[i], p[i - 1]);
        --i;
        swapped = true;
    }
    while (i + 1 < p.size() && p[i + 1].time < t) {
        std::swap(p[i], p[i + 1]);
        ++i;
        swapped = true;
    }
    dragIndex = static_cast<int>(i);
    return swapped;
}

template <class Point>
void KWFlagBreakpointEdit<Point>::MouseMove(int x, int y)
{
    if (!points) return;
    if (dragIndex == -1) {
        Hover(x, y);
        return;
    }
    if (!ValidIndex(dragIndex)) {
        CancelDrag();  // the vector changed under the press
        return;
    }
    if (!dragging) {
        BoxMove(x, y);
        return;
    }
    if (!IsUsable()) return;
    bool reordered = false;
    if (y < 0 || y > ClientHeight()) {
        if (!pulledOut) {
            pulledOut = true;
            reordered = true;  // the flags around it now join up
            if (!KWNotifyAlive(OnEndHandleMove, this)) return;
        }
    } else {
        double t = ColumnToTime(x);
        if (!FlagTime(t)) return;
        {
            const KWChangeBracket change(OnBeginChange, OnEndChange);
            reordered = MoveDraggedFlag(t);
        }
        const bool back = pulledOut;
        pulledOut = false;
        reordered = reordered || back;
        if (!KWNotifyAlive(back ? OnBeginHandleMove : OnHandleMove, this)) return;  // its row went
    }
    if (RendersAllAfter(reordered)) {
        Refresh();
        int column = NoColumn, row;
        if (!pulledOut) PointToPixel(dragIndex, column, row);
        dragColumn = column;
    } else {
        RedrawAroundHandle();
    }
}

template <class Point>
void KWFlagBreakpointEdit<Point>::MouseUp(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || dragIndex == -1) return;
    if (!ValidIndex(dragIndex)) {
        CancelDrag();
        return;
    }
    if (!dragging) {
        BoxUp(x, y);
    } else if (pulledOut) {
        const KWChangeBracket change(OnBeginChange, OnEndChange);
        RemovePointAt(*points, dragIndex);
    } else if (!KWNotifyAlive(OnEndHandleMove, this)) {
        return;
    }
    const bool wasDragging = dragging;
    dragIndex = -1;
    dragging = false;
    pulledOut = false;
    dragColumn = NoColumn;
    // Back in vector order (the dragged flag was drawn on top), the deleted flag gone.
    if (wasDragging) Refresh();
}

template class KWFlagBreakpointEdit<PXPresetTimepoint>;
template class KWFlagBreakpointEdit<PXBoolTimepoint>;
