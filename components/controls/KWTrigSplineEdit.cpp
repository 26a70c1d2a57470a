/*
 * Draws and edits a closed curve with one piece per control point, each piece a blend of four
 * cyclically consecutive points weighted by a table filled once in the constructor. Points live in
 * unit coordinates. KWSplineEditMapping turns them into pixels for painting, turns pointer offsets
 * back into units for edits, and is rebuilt on every resize. A press decides what the following
 * drag does: it either grabs one point (emEdit) or moves the whole set (emMove), kept inside the
 * control by the cached pixel box pointBox.
 */
#include "KWTrigSplineEdit.h"

#include "DQTrigSplinePath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr float PointLimit = 0.98f;  // a dragged point stays inside this on both axes
constexpr int BoxMargin = 5;         // the point box reaches this far beyond the markers
constexpr int HitReach = 4;          // half the size of the cross that finds the curve
constexpr int HitStride = 4;         // table entries between the curve points tested

const QColor Teal(0, 128, 128);
const QColor Lime(0, 255, 0);

// Writes up to six significant digits and turns a negative zero into "0", so a point on an axis
// never shows as "-0".
QString Number(float v)
{
    const QString s = QString::number(static_cast<double>(v), 'g', 6);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

}  // namespace

// Leaves one and a half pixels on each side. A width of 103 gives xScale 50 and centreX 51, so x =
// 1 maps to pixel 101 and x = -1 to pixel 1, inside the frame drawn at 0 and 102.
KWSplineEditMapping KWSplineEditMapping::For(int width, int height)
{
    KWSplineEditMapping m;
    m.xScale = static_cast<float>((width - 3) * 0.5);
    m.yScale = static_cast<float>((height - 3) * 0.5);
    m.centreX = static_cast<int>(width * 0.5);
    m.centreY = static_cast<int>(height * 0.5);
    return m;
}

QPoint KWSplineEditMapping::ToPixel(TFloatPoint p) const
{
    return {static_cast<int>(centreX + p.x * xScale), static_cast<int>(centreY - p.y * yScale)};
}

// Compares the two cross products of p0->p1 and p0->p2. When they are equal the points are
// collinear: p2 is then -1 when it lies behind p0, +1 when it lies farther out than p1, and 0
// otherwise. long long keeps products of pixel coordinates from overflowing.
int KWOrientation(QPoint p0, QPoint p1, QPoint p2)
{
    const long long d1x = p1.x() - p0.x(), d1y = p1.y() - p0.y();
    const long long d2x = p2.x() - p0.x(), d2y = p2.y() - p0.y();
    if (d1x * d2y > d1y * d2x) return 1;
    if (d1x * d2y < d1y * d2x) return -1;
    if (d1x * d2x < 0 || d1y * d2y < 0) return -1;
    if (d1x * d1x + d1y * d1y < d2x * d2x + d2y * d2y) return 1;
    return 0;
}

// Each segment's ends must lie on opposite sides of, or on, the other segment's line. A product of
// 0 counts touching ends as a crossing.
bool KWSegmentsIntersect(QPoint a0, QPoint a1, QPoint b0, QPoint b1)
{
    return KWOrientation(a0, a1, b0) * KWOrientation(a0, a1, b1) <= 0 &&
           KWOrientation(b0, b1, a0) * KWOrientation(b0, b1, a1) <= 0;
}

// Example: value 0.9 with delta 0.2 and hi 0.98 gives 0.08. Value 1.0, already beyond hi, with
// delta 0.1 gives max(0, -0.02) = 0, so it holds still.
float KWShortenStep(float value, float delta, float lo, float hi)
{
    if (delta > 0.0f && value + delta > hi) return std::max(0.0f, hi - value);
    if (delta < 0.0f && value + delta < lo) return std::min(0.0f, lo - value);
    return delta;
}

// Example: a span 10 .. 90 moved by 20 within limit 100 gets 10. Moving left, low stops at 0.
int KWShortenSpanStep(int low, int high, int delta, int limit)
{
    if (delta > 0 && high + delta > limit) return std::max(0, limit - high);
    if (delta < 0 && low + delta < 0) return std::min(0, -low);
    return delta;
}

QString KWSplineCommaText(const std::vector<TFloatPoint>& points, int start)
{
    QStringList pairs;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        const TFloatPoint& p = points[static_cast<size_t>((start + i) % n)];
        pairs << Number(p.x) + QLatin1Char(',') + Number(p.y);
    }
    return pairs.join(QStringLiteral(", "));
}

bool KWParseSplineCommaText(const QString& text, std::vector<TFloatPoint>& out)
{
    const QStringList values = text.split(QLatin1Char(','));
    if (values.size() % 2 != 0 || values.size() < 6) return false;
    std::vector<TFloatPoint> parsed;
    for (qsizetype i = 0; i < values.size(); i += 2) {
        bool okX = false, okY = false;
        const double x = values[i].trimmed().toDouble(&okX);
        const double y = values[i + 1].trimmed().toDouble(&okY);
        if (!okX || !okY || !std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y)))
            return false;
        parsed.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    out = std::move(parsed);
    return true;
}

KWTrigSplineEdit::KWTrigSplineEdit(QWidget* owner) : QWidget(owner)
{
    // Three points, the fewest a Ctrl-click delete leaves.
    points = {{0.0f, 0.5f}, {-0.5f, -0.2f}, {0.5f, -0.2f}};
    // The weights depend only on the table entry, so every piece in PiecePoint shares them.
    for (int k = 0; k < TableSize; ++k)
        DQTrigSplinePath::Basis(static_cast<float>(k * 0.00390625), blend[0][k], blend[1][k], blend[2][k], blend[3][k]);
    mapping = KWSplineEditMapping::For(width(), height());
    UpdatePointBox();
}

QString KWTrigSplineEdit::GetCommaText() const { return KWSplineCommaText(points, selectedIndex); }

void KWTrigSplineEdit::SetCommaText(const QString& text)
{
    if (!KWParseSplineCommaText(text, points)) return;
    // The old index may lie beyond the new list. The text's first point becomes the start,
    // matching GetCommaText's rotation.
    selectedIndex = 0;
    grabbed = -1;
    update();
    UpdatePointBox();
}

void KWTrigSplineEdit::SetEditMode(KWTrigSplineEditMode m)
{
    editMode = m;
    // Moves translate the box and point edits leave it stale, so it is rebuilt when entering
    // emMove.
    if (m == emMove) UpdatePointBox();
}

TFloatPoint KWTrigSplineEdit::PiecePoint(int j, int k) const
{
    const int n = static_cast<int>(points.size());
    // Wraps any index, negatives included. With n = 3, j = 0 uses points 0, 1, 2 and 0 as a, b, c
    // and d.
    auto at = [&](int i) { return points[static_cast<size_t>(((i % n) + n) % n)]; };
    // Piece j blends P[j-3], P[j-2], P[j-1] and P[j]: from P[j-1] at k = 0 back towards P[j-2].
    const TFloatPoint a = at(j - 3), b = at(j - 2), c = at(j - 1), d = at(j);
    const float A = blend[0][k], B = blend[1][k], C = blend[2][k], D = blend[3][k];
    return {a.x * A + b.x * B + c.x * C + d.x * D, a.y * A + b.y * B + c.y * C + d.y * D};
}

bool KWTrigSplineEdit::PieceHitTest(int X, int Y, int j) const
{
    // The two diagonals of a cross around the pointer. The piece is hit when a chord between
    // sampled entries 0, 4, 8 .. 252 crosses either diagonal.
    const QPoint d1a(X - HitReach, Y - HitReach), d1b(X + HitReach, Y + HitReach);
    const QPoint d2a(X + HitReach, Y - HitReach), d2b(X - HitReach, Y + HitReach);
    QPoint prev = mapping.ToPixel(PiecePoint(j, 0));
    for (int k = HitStride; k < TableSize; k += HitStride) {
        const QPoint next = mapping.ToPixel(PiecePoint(j, k));
        if (KWSegmentsIntersect(prev, next, d1a, d1b) || KWSegmentsIntersect(prev, next, d2a, d2b)) return true;
        prev = next;
    }
    return false;
}

void KWTrigSplineEdit::UpdatePointBox()
{
    if (points.empty()) return;
    // Example: a single point at pixel (50, 50) gives a box from 43 to 57 on both axes. These ends
    // are inclusive as QRect stores them; mouseMoveEvent adds 1 back.
    QPoint lo = mapping.ToPixel(points.front()), hi = lo;
    for (const TFloatPoint& p : points) {
        const QPoint q = mapping.ToPixel(p);
        lo = QPoint(std::min(lo.x(), q.x()), std::min(lo.y(), q.y()));
        hi = QPoint(std::max(hi.x(), q.x()), std::max(hi.y(), q.y()));
    }
    // Markers span px - 2 .. px + 3; right and bottom are exclusive.
    pointBox = QRect(QPoint(lo.x() - 2 - BoxMargin, lo.y() - 2 - BoxMargin),
                     QPoint(hi.x() + 3 + BoxMargin - 1, hi.y() + 3 + BoxMargin - 1));
}

int KWTrigSplineEdit::PointAt(int X, int Y) const
{
    // Points are tested in index order, so the lower index wins where markers overlap.
    for (size_t i = 0; i < points.size(); ++i) {
        const QPoint p = mapping.ToPixel(points[i]);
        if (p.x() - 2 <= X && X <= p.x() + 3 && p.y() - 2 <= Y && Y <= p.y() + 3) return static_cast<int>(i);
    }
    return -1;
}

void KWTrigSplineEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    mapping = KWSplineEditMapping::For(width(), height());
    update();
    UpdatePointBox();
}

void KWTrigSplineEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The black brush is still set for the lime markers, so they are filled black with lime edges.
    p.setBrush(Qt::black);
    p.setPen(Teal);
    p.drawRect(0, 0, width() - 1, height() - 1);
    const int n = static_cast<int>(points.size());
    for (int j = 0; j < n; ++j) {
        QPoint line[TableSize];
        for (int k = 0; k < TableSize; ++k) line[k] = mapping.ToPixel(PiecePoint(j, k));
        p.drawPolyline(line, TableSize);
    }
    p.setPen(Lime);
    for (const TFloatPoint& pt : points) {
        const QPoint q = mapping.ToPixel(pt);
        p.drawRect(q.x() - 2, q.y() - 2, 4, 4);
    }
    if (selectedIndex >= 0 && selectedIndex < n) {
        const QPoint q = mapping.ToPixel(points[static_cast<size_t>(selectedIndex)]);
        p.setPen(Qt::red);
        p.setBrush(Qt::red);
        p.drawRect(q.x() - 2, q.y() - 2, 4, 4);
    }
    p.setPen(Qt::blue);
    const int cx = mapping.centreX, cy = mapping.centreY;
    p.drawLine(cx - 4, cy, cx + 4, cy);
    p.drawLine(cx, cy - 4, cx, cy + 4);
}

void KWTrigSplineEdit::mousePressEvent(QMouseEvent* e)
{
    const int X = e->position().toPoint().x(), Y = e->position().toPoint().y();
    // Each move applies the offset from the previous event, not from the press.
    last = {X, Y};
    grabbed = -1;
    captured = true;
    const int hit = PointAt(X, Y);
    const int n = static_cast<int>(points.size());
    if (e->modifiers() & Qt::ControlModifier) {
        // After a delete, a selected index at or after the deleted point shifts down. Deleting
        // point 0 while it is selected keeps 0.
        if (hit >= 0 && n > 3) {
            points.erase(points.begin() + hit);
            if (hit <= selectedIndex) selectedIndex = std::max(0, selectedIndex - 1);
            update();
        }
    } else if (e->modifiers() & Qt::ShiftModifier) {
        if (hit >= 0) {
            selectedIndex = hit;
            update();
        }
    } else if (hit >= 0) {
        grabbed = hit;
    } else {
        // The new point is inserted at index j - 1 for the piece hit. Indices of 0 or below fold
        // to the end, which is the same cyclic place but leaves index 0 alone: with n = 3, hitting
        // piece 1 appends the point as index 3. The point is grabbed so the same drag places it.
        for (int j = 0; j < n; ++j) {
            if (!PieceHitTest(X, Y, j)) continue;
            int at = j - 1;
            if (at <= 0) at += n;
            const TFloatPoint p{mapping.UnitsX(static_cast<float>(X - mapping.centreX)),
                                mapping.UnitsY(static_cast<float>(mapping.centreY - Y))};
            points.insert(points.begin() + at, p);
            if (at <= selectedIndex) ++selectedIndex;
            grabbed = at;
            update();
            break;
        }
    }
    // Any press that grabs no point, including Ctrl and Shift presses, switches to moving the
    // whole shape with a freshly built box.
    if (grabbed >= 0) {
        editMode = emEdit;
    } else {
        UpdatePointBox();
        editMode = emMove;
    }
}

void KWTrigSplineEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!captured) return;
    const int X = e->position().toPoint().x(), Y = e->position().toPoint().y();
    if (editMode == emEdit && grabbed >= 0 && grabbed < static_cast<int>(points.size())) {
        TFloatPoint& p = points[static_cast<size_t>(grabbed)];
        // Pixel y grows downward, hence last.y() - Y for the unit step.
        p.x += KWShortenStep(p.x, mapping.UnitsX(static_cast<float>(X - last.x())), -PointLimit, PointLimit);
        p.y += KWShortenStep(p.y, mapping.UnitsY(static_cast<float>(last.y() - Y)), -PointLimit, PointLimit);
        update();
    } else if (editMode == emMove) {
        // The step is clamped in pixels against the box. A box ending at 58 (exclusive) in a
        // control 100 wide can go at most 42 to the right.
        const int dx = KWShortenSpanStep(pointBox.left(), pointBox.right() + 1, X - last.x(), width());
        const int dy = KWShortenSpanStep(pointBox.top(), pointBox.bottom() + 1, Y - last.y(), height());
        const float ux = mapping.UnitsX(static_cast<float>(dx));
        const float uy = mapping.UnitsY(static_cast<float>(-dy));
        for (TFloatPoint& p : points) {
            p.x += ux;
            p.y += uy;
        }
        pointBox.translate(dx, dy);
        update();
    }
    // Updated on every event, so a step cut short by a clamp is not made up later.
    last = {X, Y};
}

void KWTrigSplineEdit::mouseReleaseEvent(QMouseEvent*)
{
    // Fires on every release, whether or not anything changed.
    captured = false;
    grabbed = -1;
    if (OnChange) OnChange(this);
}
