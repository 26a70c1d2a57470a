/*
 * Implements the double-valued breakpoint editor: Qt mouse events become whole-pixel calls to
 * MouseDown, MouseMove and MouseUp, which hit-test handles and the curve, insert or move points
 * under the change bracket and report through the handle events. Painting goes to the bitmap:
 * RenderContents draws everything, and a drag redraws only the strip around the grabbed point and
 * its neighbours. Hit tests and drawing both use the clipped pixels from PointToPixel, so what is
 * hit is what is drawn.
 */
#include "KWBreakpointEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cfloat>
#include <cmath>

#include "KWPixelLines.h"

namespace {

constexpr int kHandleReach = 4;  // a handle is hit within 3 pixels of its point each way
constexpr int kCurveReach = 4;   // the curve is hit within 3 rows
constexpr int kHandleSide = 3;   // a drawn handle covers 3 pixels on each side of its point

QPoint EventPoint(const QMouseEvent* event)
{
    const QPointF p = event->position();
    // Floor rather than truncation, so a position of -0.5 maps to column -1, not 0.
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

}  // namespace

KWBreakpointEdit::KWBreakpointEdit(QWidget* owner) : KWTimelinePanel(owner)
{
    viewport()->setMouseTracking(true);  // roll-over tracking without a button down
}

KWBreakpointEdit::~KWBreakpointEdit() = default;

void KWBreakpointEdit::PointToPixel(int index, int& x, int& y) const
{
    const auto& list = *points;
    // The neighbour's unclipped pixel comes through the same lambda, so a far-off vertex is pulled
    // onto the clip column along its real segment.
    KWClippedVertex(index, Count(),
                    [&](int j, int& rx, int& ry) {
                        rx = TimeToColumn(list[j].time);
                        ry = ValueToRow(list[j].value);
                    },
                    x, y);
}

void KWBreakpointEdit::PixelToPoint(int x, int y, double& time, double& value) const
{
    time = ColumnToTime(x);
    value = RowToValue(y);
}

int KWBreakpointEdit::HandleAt(int X, int Y) const
{
    for (int i = 0; i < Count(); ++i) {
        int x, y;
        PointToPixel(i, x, y);
        // Strict bounds with reach 4 give a 7 x 7 square; the scan runs from index 0, so where
        // handles overlap the earlier point wins.
        if (x - kHandleReach < X && X < x + kHandleReach && y - kHandleReach < Y && Y < y + kHandleReach) return i;
    }
    return -1;
}

bool KWBreakpointEdit::IsOnCurve(int X, int Y) const
{
    const int n = Count();
    if (n == 0) return false;
    // The row of the drawn line: between the drawn (clipped) pixels of the segment holding X, else
    // the last point's row.
    int x0, y0;
    PointToPixel(0, x0, y0);
    for (int i = 0; i + 1 < n; ++i) {
        int x1, y1;
        PointToPixel(i + 1, x1, y1);
        if (x0 < X && X < x1) {
            const int y = KWRowOnSegment(x0, y0, x1, y1, X);
            // For a segment (10, 50)-(30, 10) and X = 20, f is 0.5 and y is 30, so rows 27 to 33
            // hit.
            return y - kCurveReach < Y && Y < y + kCurveReach;
        }
        x0 = x1;
        y0 = y1;
    }
    // Past the last point the curve runs level at its row, as DrawCurve draws it to the right
    // edge.
    return y0 - kCurveReach < Y && Y < y0 + kCurveReach;
}

void KWBreakpointEdit::UpdateRollOver(int x, int y)
{
    // With no vector there is no handle under the pointer, so a rolled-over handle is rolled off.
    KWUpdateRollOver(rollOverIndex, points ? HandleAt(x, y) : -1, *this, this);
}

// ---- Mouse ----

void KWBreakpointEdit::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = EventPoint(event);
    MouseDown(event->button(), p.x(), p.y());
}

void KWBreakpointEdit::mouseMoveEvent(QMouseEvent* event)
{
    // A drag whose left button is no longer down goes through EndLostPress first; when that
    // returns false the move is dropped.
    if (dragIndex != -1 && !(event->buttons() & Qt::LeftButton) && !EndLostPress()) return;
    const QPoint p = EventPoint(event);
    MouseMove(p.x(), p.y());
}

void KWBreakpointEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = EventPoint(event);
    MouseUp(event->button(), p.x(), p.y());
}

void KWBreakpointEdit::MouseDown(Qt::MouseButton button, int X, int Y)
{
    if (!StartPress(button)) return;
    dragIndex = HandleAt(X, Y);
    // A press off every handle but on the curve creates a point there and grabs it at once, so the
    // same press drags it.
    if (dragIndex == -1 && IsOnCurve(X, Y)) {
        double t, v;
        PixelToPoint(X, Y, t, v);
        if (!std::isfinite(t) || !std::isfinite(v)) return;  // a point is finite or not written
        dragIndex = InsertPointBracketed(*points, PXDoubleBreakpoint{t, v}, OnBeginChange, OnEndChange);
        // The whole bitmap is redrawn, since the new point splits a segment.
        RenderContents();
        ShowAll();
    }
    if (dragIndex != -1) BeginGrab();
}

void KWBreakpointEdit::MouseMove(int X, int Y)
{
    if (!points || !IsUsable()) return;
    if (dragIndex == -1) {
        UpdateRollOver(X, Y);
        return;
    }
    if (dragIndex >= Count()) {  // the vector was replaced or emptied under the drag
        CancelDrag();
        return;
    }
    // Point 0 follows the pointer at any row; any other point follows only while the pointer is
    // within the client height.
    if (dragIndex == 0 || (0 <= Y && Y <= ClientHeight())) {
        double t, v;
        PixelToPoint(X, Y, t, v);
        // A NaN passes both comparisons untouched, which is why finiteness is checked after the
        // clamps.
        if (t < dragMinTime) {
            t = dragMinTime;
        } else if (t > dragMaxTime) {
            t = dragMaxTime;
        }
        if (v < GetValueMin()) {
            v = GetValueMin();
        } else if (v > GetValueMax()) {
            v = GetValueMax();
        }
        if (std::isfinite(t) && std::isfinite(v)) {
            {
                KWChangeBracket change(OnBeginChange, OnEndChange);
                (*points)[dragIndex] = PXDoubleBreakpoint{t, v};
            }
            // A point coming back from outside restarts the move with OnBeginHandleMove; otherwise
            // it is an ordinary step.
            const bool back = pulledOut;
            pulledOut = false;
            // If a handler destroyed the editor, return at once without touching any member.
            if (!KWNotifyAlive(back ? OnBeginHandleMove : OnHandleMove, this)) return;
        }
    } else if (!pulledOut) {
        // Leaving the client area sends OnEndHandleMove once; the point stays in the vector at its
        // last place.
        pulledOut = true;
        if (!KWNotifyAlive(OnEndHandleMove, this)) return;
    }
    // Checked again because a handler may have replaced or shortened the vector.
    if (dragIndex != -1 && dragIndex < Count()) RedrawAroundHandle();
}

void KWBreakpointEdit::MouseUp(Qt::MouseButton button, int X, int Y)
{
    ReleaseGrab(button, X, Y);
}

// ---- Painting ----

void KWBreakpointEdit::RenderContents()
{
    PrepareBitmap();
    // Taken here, so a palette change shows at the next full render.
    captionColour = KWCaptionColour(palette());
    QPainter canvas(&bitmap);
    DrawBackground(canvas, QRect());
    if (Count() > 0) DrawCurve(canvas, 0, Count() - 1);
}

void KWBreakpointEdit::DrawBackground(QPainter& canvas, const QRect& clip)
{
    const QRect client(0, 0, ClientWidth(), ClientHeight());
    // A null clip fills the whole client; the caption is drawn in full and the painter's clip,
    // when one is set, limits it.
    canvas.fillRect(clip.isNull() ? client : clip.intersected(client), palette().color(QPalette::Base));
    KWDrawCaption(canvas, GetCaption(), captionColour);
}

void KWBreakpointEdit::DrawCurve(QPainter& canvas, int from, int to)
{
    QPolygon line;
    for (int i = from; i <= to; ++i) {
        if (Hidden(i)) continue;
        int x, y;
        PointToPixel(i, x, y);
        line << QPoint(x, y);
    }
    if (line.isEmpty()) return;
    // The line runs on level at the last drawn point's row to the right edge.
    if (to == Count() - 1) line << QPoint(ClientWidth(), line.last().y());
    // A cosmetic pen without antialiasing keeps the line one pixel wide, so a strip redraw matches
    // the full render exactly.
    canvas.setPen(QPen(palette().color(QPalette::Text), 0));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.drawPolyline(line);
    // Handles are drawn after the whole line so no segment crosses over a handle.
    for (int i = from; i <= to; ++i) {
        if (Hidden(i)) continue;
        int x, y;
        PointToPixel(i, x, y);
        DrawHandle(canvas, x, y, palette());
    }
}

void KWBreakpointEdit::DrawHandle(QPainter& canvas, int x, int y, const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor darkShadow = palette.color(QPalette::Shadow);
    // A 7 x 7 raised bevel: face fill, light top and left edges, darkest shadow on the right and
    // bottom, and an inner shadow ring.
    canvas.fillRect(QRect(x - 2, y - 3, 5, 5), face);
    KWLineTo(canvas, x - 3, y - 2, x - 3, y + 3, face);
    KWLineTo(canvas, x - 2, y + 2, x - 2, y - 2, highlight);
    KWLineTo(canvas, x - 2, y - 2, x + 3, y - 2, highlight);
    KWLineTo(canvas, x + 3, y - 2, x + 3, y + 3, darkShadow);
    KWLineTo(canvas, x + 2, y + 3, x - 3, y + 3, darkShadow);
    KWLineTo(canvas, x - 1, y + 2, x + 2, y + 2, shadow);
    KWLineTo(canvas, x + 2, y + 2, x + 2, y - 2, shadow);
}

void KWBreakpointEdit::RedrawAroundHandle()
{
    const int n = Count();
    const int i = dragIndex;
    // Without a left neighbour the strip starts at column 0; without a right one it runs to the
    // client width.
    int xp = 0, yp = 0, xn = ClientWidth(), yn = 0;
    if (i > 0) PointToPixel(i - 1, xp, yp);
    if (i + 1 < n) PointToPixel(i + 1, xn, yn);
    // With neighbours at columns 40 and 90 the strip is 37 up to 94 (exclusive), covering both
    // neighbours' handles, 3 pixels each side.
    const int left = xp - 3, right = xn + 4;

    QPainter canvas(&bitmap);
    const QRect strip(left, 0, right - left, ClientHeight());
    canvas.setClipRect(strip);
    DrawBackground(canvas, strip);
    // Every segment and every handle that reaches into the strip is drawn again: from the last point
    // whose handle lies wholly left of it (points of equal time share a column, and close points'
    // handles overlap) to the first whose handle lies wholly right of it, or to the right edge.
    int from = std::max(i - 1, 0);
    for (int x = left, y; from > 0; --from) {
        PointToPixel(from, x, y);
        // The loop stops at a point whose handle ends left of the strip but keeps it, so its
        // segment into the strip is drawn again.
        if (x + kHandleSide < left) break;
    }
    int to = std::min(i + 1, n - 1);
    for (int x = right, y; to < n - 1; ++to) {
        PointToPixel(to, x, y);
        // Likewise to the right: the first point whose handle starts past the strip is kept for
        // its segment back into it.
        if (x - kHandleSide >= right) break;
    }
    DrawCurve(canvas, from, to);
    canvas.end();
    // Only the redrawn columns are pushed to the screen.
    ShowColumns(left, right);
}
