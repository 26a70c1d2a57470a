/*
 * A widget that draws a MIDI mapping curve and edits its points with the mouse. A press picks a
 * point or inserts one on the line, dragging moves it, and releasing an inner point dragged out of
 * the widget deletes it. The curve is drawn into a cached pixmap that is rebuilt after Invalidate
 * or a change of size or pixel ratio. Each change to the point list is made under the server's
 * lock and reported through OnEdited. The readout labels from SetReadouts show the pointer's level
 * and OutputText's text.
 */
#include "TMappingCurvePaintBox.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "PXMidiControlServer.h"

namespace {
constexpr int kSize = PXCurveGeometry::kSize;
constexpr int kHitRadius = 4;  // pixels around a point or the line that a press takes
}  // namespace

QPoint PXCurveGeometry::PointAt(const MIDIMappingPoint& p) const
{
    // Output scaled by kSize runs right from ox; input shifted down 7 bits is the level counted up
    // from the bottom row oy + kSize.
    return {ox + static_cast<int>(p.output * kSize), oy + kSize - (p.input >> 7)};
}

// The vertical inverse of PointAt: row oy is level kSize and row oy + kSize is level 0; rows
// outside the area clamp to those ends.
int PXCurveGeometry::LevelAt(int y) const { return std::clamp(kSize - (y - oy), 0, kSize); }

QColor PXCurveFrameColour(const QColor& w, const QColor& t)
{
    // Each channel moves a fifth of the way from w toward t: white base with black text gives 255
    // + (0 - 255) / 5 = 204.
    return QColor(w.red() + (t.red() - w.red()) / 5, w.green() + (t.green() - w.green()) / 5,
                  w.blue() + (t.blue() - w.blue()) / 5);
}

TMappingCurvePaintBox::TMappingCurvePaintBox(QWidget* parent, PXMidiControlServer& server_)
    : QWidget(parent), server(server_)
{
    setObjectName(QStringLiteral("MappingCurvePaintBox"));
    // Moves arrive without a held button, so the readouts can follow the pointer.
    setMouseTracking(true);
    frameColour = PXCurveFrameColour(palette().color(QPalette::Base), palette().color(QPalette::Text));
}

void TMappingCurvePaintBox::SetCurve(PXMIDIMappingCurve* c)
{
    // Drops the selection and drag of the old curve but, unlike ResetDragState, leaves the
    // readouts as they are.
    curve = c;
    dragging = deletePending = false;
    selectedPoint = -1;
    Invalidate();
}

void TMappingCurvePaintBox::SetReadouts(QLabel* inputLabel, QLabel* outputLabel, QWidget* panel)
{
    inputReadout = inputLabel;
    outputReadout = outputLabel;
    readoutPanel = panel;
}

void TMappingCurvePaintBox::ResetDragState()
{
    dragging = deletePending = false;
    selectedPoint = -1;
    HideReadouts();
    Invalidate();
}

void TMappingCurvePaintBox::Invalidate()
{
    // Without the flag, update() would only blit the stale pixmap.
    curveDirty = true;
    update();
}

void TMappingCurvePaintBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        frameColour = PXCurveFrameColour(palette().color(QPalette::Base), palette().color(QPalette::Text));
        Invalidate();
    }
    QWidget::changeEvent(event);
}

// ---- drawing ---------------------------------------------------------------------------------------------------

void TMappingCurvePaintBox::DrawHandle(QPainter& p, QPoint at) const
{
    const int x = at.x(), y = at.y();
    const QPalette& pal = palette();
    // A small raised square: face, then highlight on the top and left, dark shadow on the bottom and
    // right, button shadow inside it. Lines include both end points.
    p.fillRect(QRect(QPoint(x - 2, y - 3), QPoint(x + 2, y + 1)), pal.color(QPalette::Button));
    const auto line = [&p, &pal](QPalette::ColorRole role, QPoint a, QPoint b) {
        p.setPen(pal.color(role));
        p.drawLine(a, b);
    };
    line(QPalette::Button, {x - 3, y - 2}, {x - 3, y + 2});
    line(QPalette::Light, {x - 2, y + 1}, {x - 2, y - 2});
    line(QPalette::Light, {x - 2, y - 2}, {x + 2, y - 2});
    line(QPalette::Shadow, {x + 3, y - 2}, {x + 3, y + 2});
    line(QPalette::Shadow, {x + 2, y + 3}, {x - 2, y + 3});
    line(QPalette::Dark, {x - 1, y + 2}, {x + 2, y + 2});
    line(QPalette::Dark, {x + 2, y + 2}, {x + 2, y - 1});
}

void TMappingCurvePaintBox::DrawCurve()
{
    const int w = width(), h = height();
    const PXCurveGeometry g = Geometry();
    const qreal ratio = devicePixelRatioF();
    if (curveBitmap.isNull() || curveBitmap.size() != QSize(w, h) * ratio) {
        curveBitmap = QPixmap(QSize(w, h) * ratio);
        curveBitmap.setDevicePixelRatio(ratio);
    }
    QPainter p(&curveBitmap);
    p.fillRect(QRect(0, 0, w, h), frameColour);
    p.fillRect(QRect(g.ox + 1, g.oy + 1, kSize - 1, kSize - 1), palette().color(QPalette::Base));
    p.setPen(frameColour);
    p.drawLine(w / 2, 0, w / 2, h);
    p.drawLine(0, h / 2, w, h / 2);
    if (curve && !curve->Points().empty()) {
        const std::vector<MIDIMappingPoint>& points = curve->Points();
        p.setPen(palette().color(QPalette::Text));
        QPoint from(g.ox + static_cast<int>(points.front().output * kSize), g.oy + kSize);
        for (size_t i = 0; i < points.size(); ++i) {
            // While a delete is pending, the line skips the selected point to preview the curve
            // without it.
            if (deletePending && static_cast<int>(i) == selectedPoint) continue;
            const QPoint to = g.PointAt(points[i]);
            p.drawLine(from, to);
            from = to;
        }
        for (size_t i = 0; i < points.size(); ++i) {
            // The dragged handle is drawn last, on top of the others, and not at all while a
            // delete is pending.
            if (dragging && static_cast<int>(i) == selectedPoint) continue;
            DrawHandle(p, g.PointAt(points[i]));
        }
        if (dragging && !deletePending && selectedPoint >= 0 && selectedPoint < static_cast<int>(points.size()))
            DrawHandle(p, g.PointAt(points[selectedPoint]));
    }
    curveDirty = false;
}

void TMappingCurvePaintBox::paintEvent(QPaintEvent*)
{
    if (curveDirty || curveBitmap.isNull() || curveBitmap.size() != size() * devicePixelRatioF()) DrawCurve();
    QPainter(this).drawPixmap(0, 0, curveBitmap);
}

// ---- gestures --------------------------------------------------------------------------------------------------

void TMappingCurvePaintBox::MappingCurvePaintBoxMouseDown(int x, int y)
{
    deletePending = false;
    if (!curve || curve->Points().empty()) return;
    std::vector<MIDIMappingPoint>& points = curve->Points();
    const PXCurveGeometry g = Geometry();
    // A press above or below the area counts as its top or bottom row.
    const int py = g.LevelAt(y);
    const int px = x - g.ox;
    int hit = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        // Both the level and the output pixel must be within kHitRadius (strictly); the first such
        // point in list order wins.
        if (std::abs((points[i].input >> 7) - py) < kHitRadius && std::fabs(points[i].output * kSize - px) < kHitRadius) {
            hit = static_cast<int>(i);
            break;
        }
    }
    // On a miss the line may still be hit. For a press at level 64 the input is 8192, and the
    // press must lie within kHitRadius pixels horizontally of the curve's output there. The new
    // point then goes in before the first point of larger input.
    if (hit < 0) {
        const int32_t input = py << 7;  // 0..16384
        const double v = std::trunc(curve->Evaluate(input) * kSize);
        if (!(px - kHitRadius < v && v < px + kHitRadius)) return;
        const auto next = std::find_if(points.begin(), points.end(), [input](const MIDIMappingPoint& p) { return p.input > input; });
        if (next == points.end()) return;  // at the very top: the last point holds that input
        hit = static_cast<int>(next - points.begin());  // before the insert, which may reallocate
        {
            // The server is the lock taken around every change to the point list.
            std::lock_guard lock(server);
            points.insert(next, MIDIMappingPoint{input, v / kSize});
        }
        Edited();
    }
    selectedPoint = hit;
    dragging = true;
    const int last = static_cast<int>(points.size()) - 1;
    // The first point stays on the bottom row and the last on the top row; an inner point ranges
    // between its neighbours' rows, and the move clamps with min and max, so their order does not
    // matter.
    if (hit == 0) {
        dragMinY = dragMaxY = g.oy + kSize;
    } else if (hit == last) {
        dragMinY = dragMaxY = g.oy;
    } else {
        dragMaxY = g.PointAt(points[hit - 1]).y();
        dragMinY = g.PointAt(points[hit + 1]).y();
    }
    dragMinX = g.ox;
    dragMaxX = g.ox + kSize;
    ShowReadouts(x, y, points[hit].input >> 7, points[hit].output);
    Invalidate();
}

void TMappingCurvePaintBox::MappingCurvePaintBoxMouseMove(int x, int y)
{
    if (!curve) return;
    const PXCurveGeometry g = Geometry();
    std::vector<MIDIMappingPoint>& points = curve->Points();
    if (dragging && selectedPoint >= 0 && selectedPoint < static_cast<int>(points.size())) {
        const int last = static_cast<int>(points.size()) - 1;
        const bool inner = selectedPoint > 0 && selectedPoint < last;
        // Only an inner point can be deleted. Leaving the widget's rectangle, not just the curve
        // area, marks it, and nothing is written until the pointer returns or the button is
        // released.
        if (inner && (x < 0 || x > width() || y < 0 || y > height())) {
            HideReadouts();
            deletePending = true;
            Invalidate();
            return;
        }
        // The limits from the press keep the point between its neighbours' rows and inside the
        // area horizontally; the clamped x and y also feed the readouts below.
        y = std::clamp(y, std::min(dragMinY, dragMaxY), std::max(dragMinY, dragMaxY));
        x = std::clamp(x, dragMinX, dragMaxX);
        MIDIMappingPoint& point = points[selectedPoint];
        {
            std::lock_guard lock(server);
            // The ends keep their inputs (0 and the last); an inner point stays between its
            // neighbours' inputs, which need not be multiples of 128 in a curve read from a file.
            if (inner) {
                const int32_t input = g.LevelAt(y) << 7;
                point.input = std::clamp(input, points[selectedPoint - 1].input, points[selectedPoint + 1].input);
            }
            // 0.0078125 is 1/128, so the output is the pixel offset from ox divided by 128.
            point.output = (x - g.ox) * 0.0078125;
        }
        // Coming back inside cancels a pending delete; each step of a drag reports an edit.
        deletePending = false;
        Edited();
        Invalidate();
    }
    // Shown while the pointer, clamped during a drag, is inside the curve area, with values taken
    // from its position.
    if (x >= g.ox && x <= g.ox + kSize && y >= g.oy && y <= g.oy + kSize)
        ShowReadouts(x, y, kSize - (y - g.oy), (x - g.ox) / static_cast<double>(kSize));
}

void TMappingCurvePaintBox::MappingCurvePaintBoxMouseUp()
{
    const bool wasDragging = dragging;
    dragging = false;
    // The delete happens only at release and only for an inner point; the end points are never
    // removed.
    if (deletePending && curve && selectedPoint > 0 && selectedPoint < static_cast<int>(curve->Points().size()) - 1) {
        {
            std::lock_guard lock(server);
            curve->Points().erase(curve->Points().begin() + selectedPoint);
        }
        Edited();
    }
    deletePending = false;
    if (wasDragging) selectedPoint = -1;
    Invalidate();
}

void TMappingCurvePaintBox::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a gesture, but any release ends one.
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        MappingCurvePaintBoxMouseDown(at.x(), at.y());
    }
}

void TMappingCurvePaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    MappingCurvePaintBoxMouseMove(at.x(), at.y());
}

void TMappingCurvePaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    MappingCurvePaintBoxMouseUp();
    // The leave event is ignored during a drag, so a release outside hides the readouts here.
    if (!rect().contains(event->position().toPoint())) HideReadouts();
}

// The readouts follow the pointer while it is over the graph and go when it leaves (a drag keeps
// them: the pointer is grabbed until the release).
void TMappingCurvePaintBox::leaveEvent(QEvent* event)
{
    if (!dragging) HideReadouts();
    QWidget::leaveEvent(event);
}

// ---- readouts --------------------------------------------------------------------------------------------------

void TMappingCurvePaintBox::ShowReadouts(int x, int y, int inputLevel, double fraction)
{
    // Does nothing until SetReadouts has supplied all three widgets.
    if (!inputReadout || !outputReadout || !readoutPanel) return;
    inputReadout->setText(QString::number(inputLevel));
    // The input label keeps its x and is centred on the pointer's row, offset by the panel's top;
    // the output label keeps its y and is centred on the pointer's column.
    inputReadout->move(inputReadout->x(), readoutPanel->y() + y - inputReadout->height() / 2);
    outputReadout->setText(OutputText ? OutputText(fraction) : QString());
    outputReadout->move(readoutPanel->x() + x - outputReadout->width() / 2, outputReadout->y());
    inputReadout->show();
    outputReadout->show();
}

void TMappingCurvePaintBox::HideReadouts()
{
    if (inputReadout) inputReadout->hide();
    if (outputReadout) outputReadout->hide();
}

void TMappingCurvePaintBox::Edited()
{
    if (OnEdited) OnEdited();
}
