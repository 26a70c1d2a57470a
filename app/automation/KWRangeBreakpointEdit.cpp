#include "KWRangeBreakpointEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "KWPixelLines.h"

namespace {

constexpr int kHandleHalfWidth = 4;  // the wedge handles are hit 3 pixels to each side of the point
constexpr int kCurveReach = 4;       // an edge line is hit within 3 rows

QPoint EventPoint(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// A value kept inside the limits and the single-precision range, then stored in single precision.
float ToStoredValue(double v, double valueMin, double valueMax)
{
    if (v < valueMin) v = valueMin;
    if (v > valueMax) v = valueMax;
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace

// ---- Edge arithmetic ----

void KWRangeEdgeMoves(uint8_t grabbedEdge, bool shift, bool alt, double delta, double& dLow, double& dHigh)
{
    double grabbed = delta, other = 0.0;
    if (shift && alt) {
        other = -delta;
    } else if (shift) {
        other = delta;
    } else if (alt) {
        grabbed = 0.0;
        other = delta;
    }
    dLow = grabbedEdge == KWLowEdge ? grabbed : other;
    dHigh = grabbedEdge == KWLowEdge ? other : grabbed;
}

KWRangeEdges KWMoveRangeEdges(float lowValue, float highValue, double dLow, double dHigh, double valueMin,
                              double valueMax)
{
    // Edges read from a broken document may be anything: a missing number stands at its limit.
    const double low = std::isfinite(lowValue) ? lowValue : valueMin;
    const double high = std::isfinite(highValue) ? highValue : valueMax;
    if (!std::isfinite(dLow)) dLow = 0.0;
    if (!std::isfinite(dHigh)) dHigh = 0.0;

    if (low + dLow < valueMin) {
        dLow = valueMin - low;
        if (dHigh != 0.0) {
            dHigh = dHigh < 0.0 ? dLow : -dLow;
        } else if (low + dLow > high) {
            dLow = high - low;
        }
    }
    if (high + dHigh > valueMax) {
        dHigh = valueMax - high;
        if (dLow != 0.0) {
            dLow = dLow > 0.0 ? dHigh : -dHigh;
        } else if (high + dHigh < low) {
            dHigh = low - high;
        }
    }
    if (low + dLow > high + dHigh) {
        if (dLow == 0.0) {
            dHigh = low - high;
        } else if (dHigh == 0.0) {
            dLow = high - low;
        } else {
            dLow = (high - low) * 0.5;
            dHigh = -(high - low) * 0.5;
        }
    }
    float newLow = static_cast<float>(std::clamp(low + dLow, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    float newHigh =
        static_cast<float>(std::clamp(high + dHigh, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    if (newLow < valueMin) newLow = ToStoredValue(valueMin, valueMin, valueMax);
    if (newHigh > valueMax) newHigh = ToStoredValue(valueMax, valueMin, valueMax);
    // A point that came in outside the limits or crossed (from a document) still leaves a drag step
    // inside them and ordered.
    newLow = ToStoredValue(newLow, valueMin, valueMax);
    newHigh = ToStoredValue(newHigh, valueMin, valueMax);
    if (newLow > newHigh) newLow = newHigh = ToStoredValue((static_cast<double>(newLow) + newHigh) * 0.5, valueMin, valueMax);
    return {newLow, newHigh};
}

PXRangeBreakpoint KWRangePointForEdge(double time, double value, uint8_t edge, float bandLow, float bandHigh,
                                      double valueMin, double valueMax)
{
    // The hit edge takes the value, stopped at the other edge (a thin band or a click in the margin
    // may put it beyond); then both are kept inside the limits.
    double low = bandLow, high = bandHigh;
    if (edge == KWLowEdge) {
        low = std::min(value, high);
    } else {
        high = std::max(value, low);
    }
    float storedLow = ToStoredValue(low, valueMin, valueMax);
    float storedHigh = ToStoredValue(high, valueMin, valueMax);
    if (storedLow > storedHigh) {
        if (edge == KWLowEdge) {
            storedLow = storedHigh;
        } else {
            storedHigh = storedLow;
        }
    }
    return PXRangeBreakpoint{time, storedLow, storedHigh};
}

// ---- The editor ----

KWRangeBreakpointEdit::KWRangeBreakpointEdit(QWidget* owner) : KWTimelinePanel(owner)
{
    viewport()->setMouseTracking(true);  // roll-over tracking without a button down
}

KWRangeBreakpointEdit::~KWRangeBreakpointEdit() = default;

void KWRangeBreakpointEdit::PointToPixel(double time, double value, int& x, int& y) const
{
    x = TimeToColumn(time);
    y = ValueToRow(value);
}

void KWRangeBreakpointEdit::PixelToPoint(int x, int y, double& time, double& value) const
{
    time = ColumnToTime(x);
    value = RowToValue(y);
}

int KWRangeBreakpointEdit::HandleAt(int X, int Y, uint8_t& edge) const
{
    for (int i = 0; i < Count(); ++i) {
        const auto& p = (*points)[i];
        int x, yl, yh;
        PointToPixel(p.time, p.low, x, yl);
        PointToPixel(p.time, p.high, x, yh);
        if (!(x - kHandleHalfWidth < X && X < x + kHandleHalfWidth)) continue;
        if (yl - 2 < Y && Y < yl + 6) {
            edge = KWLowEdge;
            return i;
        }
        if (yh - 6 < Y && Y < yh + 2) {
            edge = KWHighEdge;
            return i;
        }
    }
    return -1;
}

bool KWRangeBreakpointEdit::IsOnCurve(int X, int Y, uint8_t& edge) const
{
    const int n = Count();
    if (n == 0) return false;
    const auto& list = *points;
    // The rows of the drawn edge lines: between the drawn pixels of the segment holding X, else the
    // last point's rows.
    const auto low = [&](int j, int& x, int& y) { PointToPixel(list[j].time, list[j].low, x, y); };
    const auto high = [&](int j, int& x, int& y) { PointToPixel(list[j].time, list[j].high, x, y); };
    int x0, yl0, yh0;
    KWClippedVertex(0, n, low, x0, yl0);
    KWClippedVertex(0, n, high, x0, yh0);
    int yl = yl0, yh = yh0;
    for (int i = 0; i + 1 < n; ++i) {
        int x1, yl1, yh1;
        KWClippedVertex(i + 1, n, low, x1, yl1);
        KWClippedVertex(i + 1, n, high, x1, yh1);
        if (x0 < X && X < x1) {
            yl = KWRowOnSegment(x0, yl0, x1, yl1, X);
            yh = KWRowOnSegment(x0, yh0, x1, yh1, X);
            break;
        }
        x0 = x1;
        yl = yl0 = yl1;
        yh = yh0 = yh1;
    }
    if (yl - kCurveReach < Y && Y < yl + kCurveReach) {
        edge = KWLowEdge;
        return true;
    }
    if (yh - kCurveReach < Y && Y < yh + kCurveReach) {
        edge = KWHighEdge;
        return true;
    }
    return false;
}

void KWRangeBreakpointEdit::UpdateRollOver(int x, int y)
{
    uint8_t edge;
    KWUpdateRollOver(rollOverIndex, points ? HandleAt(x, y, edge) : -1, *this, this);
}

// ---- Mouse ----

void KWRangeBreakpointEdit::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = EventPoint(event);
    MouseDown(event->button(), p.x(), p.y());
}

void KWRangeBreakpointEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (dragIndex != -1 && !(event->buttons() & Qt::LeftButton) && !EndLostPress()) return;
    const QPoint p = EventPoint(event);
    MouseMove(event->modifiers(), p.x(), p.y());
}

void KWRangeBreakpointEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = EventPoint(event);
    MouseUp(event->button(), p.x(), p.y());
}

void KWRangeBreakpointEdit::MouseDown(Qt::MouseButton button, int X, int Y)
{
    if (!StartPress(button)) return;
    uint8_t edge = KWLowEdge;
    dragIndex = HandleAt(X, Y, edge);
    if (dragIndex != -1) grabbedEdge = edge;
    double t, v;
    PixelToPoint(X, Y, t, v);
    // Drag steps read the value two rows above the pointer; the press is read there too, so that
    // grabbing a handle and moving only sideways leaves the edges where they are.
    lastPointerValue = RowToValue(Y - 2);
    if (dragIndex == -1 && IsOnCurve(X, Y, edge)) {
        grabbedEdge = edge;
        if (!std::isfinite(t) || !std::isfinite(v)) return;  // a point is finite or not written
        float low, high;
        RangeValueAt(*points, t, low, high);
        const PXRangeBreakpoint point = KWRangePointForEdge(t, v, edge, low, high, GetValueMin(), GetValueMax());
        dragIndex = InsertPointBracketed(*points, point, OnBeginChange, OnEndChange);
        RenderContents();
        ShowAll();
    }
    if (dragIndex != -1) BeginGrab();
}

void KWRangeBreakpointEdit::MouseMove(Qt::KeyboardModifiers keys, int X, int Y)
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
    const int H = ClientHeight();
    const bool outside =
        dragIndex != 0 && ((grabbedEdge == KWHighEdge && Y < 0) || (grabbedEdge == KWLowEdge && Y > H));
    if (outside) {
        if (!pulledOut) {
            pulledOut = true;
            if (!KWNotifyAlive(OnEndHandleMove, this)) return;
        }
    } else {
        double t, v;
        PixelToPoint(X, std::clamp(Y, 0, H) - 2, t, v);  // the value two rows above the pointer
        if (t < dragMinTime) {
            t = dragMinTime;
        } else if (t > dragMaxTime) {
            t = dragMaxTime;
        }
        if (std::isfinite(t) && std::isfinite(v)) {
            const double delta = v - lastPointerValue;
            lastPointerValue = v;
            double dLow, dHigh;
            KWRangeEdgeMoves(grabbedEdge, keys.testFlag(Qt::ShiftModifier),
                             keys.testAnyFlags(Qt::AltModifier | Qt::ControlModifier), delta, dLow, dHigh);
            auto& point = (*points)[dragIndex];
            const KWRangeEdges edges =
                KWMoveRangeEdges(point.low, point.high, dLow, dHigh, GetValueMin(), GetValueMax());
            {
                KWChangeBracket change(OnBeginChange, OnEndChange);
                point = PXRangeBreakpoint{t, edges.low, edges.high};
            }
            const bool back = pulledOut;
            pulledOut = false;
            if (!KWNotifyAlive(back ? OnBeginHandleMove : OnHandleMove, this)) return;
        }
    }
    if (dragIndex == -1 || dragIndex >= Count()) return;
    RenderContents();
    ShowAroundHandle();
}

void KWRangeBreakpointEdit::MouseUp(Qt::MouseButton button, int X, int Y)
{
    ReleaseGrab(button, X, Y);
}

// ---- Painting ----

void KWRangeBreakpointEdit::TakeColours()
{
    captionColour = KWCaptionColour(palette());
    bandColour = KWLightenedColour(palette().color(QPalette::Button));
    const QColor& a = captionColour;
    const QColor& b = bandColour;
    insideCaptionColour = QColor(std::max(0, b.red() - a.red()), std::max(0, a.green() - b.green()),
                                 std::max(0, a.blue() - b.blue()));
}

namespace {

// A raised wedge 9 pixels wide and 7 tall with its tip at (x, y): below the point (`down`) for the
// low edge, above it for the high edge. Its outline is the 3-D dark shadow, so it stands out on the
// window colour; inside, the highlight runs along its left slope and the button shadow along its
// right, over the button face.
void DrawWedge(QPainter& canvas, int x, int y, bool down, const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor darkShadow = palette.color(QPalette::Shadow);
    const int step = down ? 1 : -1;
    for (int k = 0; k < 7; ++k) {
        const int w = std::min(k, 4);
        const int row = y + k * step;
        if (k == 6) {  // the wedge's flat end
            canvas.fillRect(QRect(x - w, row, 2 * w + 1, 1), darkShadow);
            continue;
        }
        canvas.fillRect(QRect(x - w, row, 2 * w + 1, 1), face);
        KWPixel(canvas, x - w, row, darkShadow);
        KWPixel(canvas, x + w, row, darkShadow);
        if (w >= 2) {
            KWPixel(canvas, x - w + 1, row, highlight);
            KWPixel(canvas, x + w - 1, row, shadow);
        }
    }
}

}  // namespace

void KWRangeBreakpointEdit::RenderContents()
{
    PrepareBitmap();
    TakeColours();
    const int W = ClientWidth();
    QPainter canvas(&bitmap);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(QRect(0, 0, W, ClientHeight()), palette().color(QPalette::Base));

    const int n = Count();
    static const std::vector<PXRangeBreakpoint> none;
    const auto& list = points ? *points : none;
    const auto low = [&](int j, int& x, int& y) { PointToPixel(list[j].time, list[j].low, x, y); };
    const auto high = [&](int j, int& x, int& y) { PointToPixel(list[j].time, list[j].high, x, y); };
    // The band's outline: the low points, the right edge at the last low's row, the right edge at the
    // last high's row and the high points back (the pulled-out point left out). Columns are kept
    // within +-KWClipColumn along the edge lines.
    QPolygon lows, highs;
    for (int i = 0; i < n; ++i) {
        if (Hidden(i)) continue;
        int x, y;
        KWClippedVertex(i, n, low, x, y);
        lows << QPoint(x, y);
        KWClippedVertex(i, n, high, x, y);
        highs << QPoint(x, y);
    }
    if (lows.isEmpty()) {
        KWDrawCaption(canvas, GetCaption(), captionColour);
        return;
    }
    lows << QPoint(W, lows.last().y());
    highs << QPoint(W, highs.last().y());
    QPolygon outline = lows;
    for (qsizetype k = highs.size() - 1; k >= 0; --k) outline << highs[k];

    QPainterPath band;
    band.addPolygon(outline);
    band.closeSubpath();
    canvas.setPen(QPen(bandColour, 0));
    canvas.setBrush(bandColour);
    canvas.drawPolygon(outline);

    // The caption in two colours: its letters lying inside the band take the dark colour.
    KWDrawCaption(canvas, GetCaption(), captionColour);
    canvas.save();
    canvas.setClipPath(band);
    KWDrawCaption(canvas, GetCaption(), insideCaptionColour);
    canvas.restore();

    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(palette().color(QPalette::Text), 0));
    canvas.drawPolyline(lows);
    canvas.drawPolyline(highs);
    for (qsizetype k = 0; k + 1 < lows.size(); ++k) {
        DrawWedge(canvas, lows[k].x(), lows[k].y(), true, palette());
        DrawWedge(canvas, highs[k].x(), highs[k].y(), false, palette());
    }
}

void KWRangeBreakpointEdit::ShowAroundHandle()
{
    const auto& list = *points;
    int left = 0, right = ClientWidth(), y;
    if (dragIndex > 0) {
        PointToPixel(list[dragIndex - 1].time, list[dragIndex - 1].low, left, y);
        left -= 4;
    }
    if (dragIndex + 1 < Count()) {
        PointToPixel(list[dragIndex + 1].time, list[dragIndex + 1].low, right, y);
        right += 5;
    }
    ShowColumns(left, right);
}
