/*
 * Builds the ZIrez spatialiser window: a spline editor for the path's control points, a picture of
 * the placed trajectory, and six horizontal sliders bound by name. The form keeps its own copy of
 * the path in drawingPath. Editing the spline, or dragging in the picture, updates both that copy
 * and the processor's properties, then redraws and reports the edit. UpdateControls works the
 * other way: it reads the path text from the processor and lets the processor place the drawing
 * path. A drag's mode is read from the modifier keys on every move: plain moves the origin, Ctrl
 * rotates and Shift scales.
 */
#include "TSSpatForm.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "KWQLSlider.h"
#include "KWTrigSplineEdit.h"
#include "PXSSpat.h"
#include "TPaintBox.h"

namespace {

const QColor Teal(0, 128, 128);

// A pixel position as whole pixels, toward zero; positions far outside any box are held there.
QPoint Truncated(QPointF f)
{
    // Clamping before the cast keeps the value within int's range, and 1e5 lies far outside any
    // box here. In-box points are only truncated, so (12.7, -3.9) becomes (12, -3).
    constexpr double limit = 1.0e5;
    return {static_cast<int>(std::clamp(f.x(), -limit, limit)), static_cast<int>(std::clamp(f.y(), -limit, limit))};
}

TSSpatForm::DragMode ModeFromKeys(Qt::KeyboardModifiers keys)
{
    // Ctrl wins when both Ctrl and Shift are held.
    if (keys & Qt::ControlModifier) return TSSpatForm::dmRotate;
    if (keys & Qt::ShiftModifier) return TSSpatForm::dmScale;
    return TSSpatForm::dmMove;
}

}  // namespace

TSSpatForm::TSSpatForm(PXContraption* contraption)
    : TContraptionForm(contraption, {552, 193}, QStringLiteral("ZIrez")), spat(ProcessorAs<PXSSpat>())
{
    PathLabel = Add<QLabel>("PathLabel", {4, 20, 40, 13}, QStringLiteral("Path:"));
    PathPanel = Add<QFrame>("PathPanel", {4, 36, 153, 153});
    MakeLoweredPanel(PathPanel, palette().color(QPalette::Base));
    // The editor sits 2 pixels inside its 153-pixel panel, within the lowered edge, which leaves
    // 149 pixels.
    KWTrigSplineEdit1 = Add<KWTrigSplineEdit>("KWTrigSplineEdit1", {2, 2, 149, 149}, QString(), PathPanel);
    // This default path shows only until UpdateControls, at the end of the constructor, replaces
    // it with the processor's path.
    KWTrigSplineEdit1->SetCommaText(QString::fromLatin1(PXSSpat::DefaultPath));
    TrajectoryLabel = Add<QLabel>("TrajectoryLabel", {162, 20, 70, 13}, QStringLiteral("Trajectory:"));
    TrajectoryPanel = Add<QFrame>("TrajectoryPanel", {162, 36, 153, 153});
    MakeLoweredPanel(TrajectoryPanel, Qt::black);
    PaintBox1 = Add<TPaintBox>("PaintBox1", {2, 2, 149, 149}, QString(), TrajectoryPanel);
    PaintBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The bitmap is made after the box has its 149x149 geometry. DrawTrajectory paints into it but
    // never resizes it.
    PaintBox1->MakeBitmap(Qt::black);

    // References to the member pointers let one loop create and store each caption and slider
    // pair.
    struct Row {
        QLabel*& label;
        KWQLSlider*& slider;
        const char* name;
        const char* labelName;
        const char* caption;
        double minimum, maximum;
    };
    const Row rows[] = {
        {RateLabel, RateSlider, "RateSlider", "RateLabel", "Velocity:", -3.0, 3.0},
        {ScaleLabel, ScaleSlider, "ScaleSlider", "ScaleLabel", "Scale:", 1.0, 20.0},
        {DopplerLabel, DopplerSlider, "DopplerSlider", "DopplerLabel", "Doppler Amount:", 0.0, 2.0},
        {AmpLabel, AmpSlider, "AmpSlider", "AmpLabel", "Amp Amount:", 0.0, 1.0},
        {SeparationLabel, SeparationSlider, "SeparationSlider", "SeparationLabel", "Separation:", 1.0, 10.0},
        {ReverbLabel, ReverbSlider, "ReverbSlider", "ReverbLabel", "Reverb Scaling:", 0.5, 2.0},
    };
    // Rows are 28 pixels apart from 22, and each caption sits 6 pixels below its slider's top. For
    // example, the third slider is at 78 with its caption at 84.
    int top = 22;
    for (const Row& r : rows) {
        r.label = Add<QLabel>(r.labelName, {322, top + 6, 92, 13}, QString::fromLatin1(r.caption));
        r.slider = Add<KWQLSlider>(r.name, {416, top, 132, 26});
        r.slider->SetOrientation(soHorizontal);
        r.slider->SetMin(r.minimum);
        r.slider->SetMax(r.maximum);
        top += 28;
    }
    RateSlider->SetFrequency(3.0);
    RateSlider->SetTickStyle(tsAuto);
    RateSlider->SetEndTicks(false);

    Bind(RateSlider, "Velocity");
    Bind(ScaleSlider, "Scale");
    Bind(DopplerSlider, "DopplerAmount");
    Bind(AmpSlider, "AmplitudeAmount");
    Bind(SeparationSlider, "Separation");
    Bind(ReverbSlider, "ReverbScaling");

    KWTrigSplineEdit1->OnChange = [this](QObject*) { KWTrigSplineEdit1Change(); };
    PaintBox1->OnMouseDown = [this](QMouseEvent* e) { PaintBox1MouseDown(e); };
    PaintBox1->OnMouseMove = [this](QMouseEvent* e) { PaintBox1MouseMove(e); };
    PaintBox1->OnMouseUp = [this](QMouseEvent* e) { PaintBox1MouseUp(e); };
    // This runs last, after the bindings and callbacks, so the editor, the drawing path and the
    // picture all start from the processor's current path.
    UpdateControls();
}

void TSSpatForm::UpdateControls()
{
    // A null path text is treated as empty.
    const char* text = spat.PathSegments.Get();
    KWTrigSplineEdit1->SetCommaText(QString::fromUtf8(text ? text : ""));
    // The drawing path takes the points the editor reports back, not the raw property text, so the
    // editor and the picture show the same points.
    drawingPath.SetPoints(KWTrigSplineEdit1->GetCommaText().toUtf8().constData());
    spat.PlacePath(drawingPath);
    DrawTrajectory();
    KWTrigSplineEdit1->update();
}

// Each getter reads the processor's working placement afresh, so each drag step builds on the
// latest origin, rotation and scale.
float TSSpatForm::OriginX() const { return spat.WorkingPlacement().originX; }
float TSSpatForm::OriginY() const { return spat.WorkingPlacement().originY; }
double TSSpatForm::Rotation() const { return spat.WorkingPlacement().rotation; }
double TSSpatForm::PathScale() const { return spat.WorkingPlacement().scale; }

void TSSpatForm::KWTrigSplineEdit1Change()
{
    // The bytes are kept in one QByteArray, so the pointer handed to SetFromValue stays valid
    // through the call.
    const QByteArray text = KWTrigSplineEdit1->GetCommaText().toUtf8();
    drawingPath.SetPoints(text.constData());
    DrawTrajectory();
    const char* value = text.constData();
    spat.PathSegments.SetFromValue(&value);
    ParameterEdited();
}

// Maps path coordinates -1..1 onto the box, with y up. In a 149x149 box the centre is (74, 74), so
// (1, 1) lands at (148, 0) and (-1, -1) at (0, 148).
QPointF TSSpatForm::TrajectoryPixel(float x, float y, int width, int height)
{
    const int cx = width / 2;
    const int cy = height / 2;
    return {cx + cx * static_cast<double>(x), cy - cy * static_cast<double>(y)};
}

void TSSpatForm::DrawTrajectory()
{
    QImage& bitmap = PaintBox1->bitmap;
    const int w = bitmap.width();
    const int h = bitmap.height();
    QPainter p(&bitmap);
    // The frame: a black box with a teal edge.
    p.fillRect(0, 0, w, h, Qt::black);
    p.setPen(Teal);
    // Using w - 1 and h - 1 keeps the one-pixel edge inside the bitmap.
    p.drawRect(0, 0, w - 1, h - 1);

    const auto pixel = [&](float position) {
        float x = 0.0f;
        float y = 0.0f;
        drawingPath.GetPoint(position, x, y);
        return Truncated(TrajectoryPixel(x, y, w, h));
    };
    // Two hundred steps around the curve, and back to its start.
    const float n = static_cast<float>(drawingPath.GetPointCount());
    QPolygon curve;
    // Sample s is at position s * 0.005 * n, so the 200 samples span 0 to 0.995 of the point
    // count. With 8 points, the last sample is at 7.96, and the extra sample at 0 closes the loop.
    for (int step = 0; step < 200; ++step) curve << pixel(static_cast<float>(step * 0.005 * n));
    curve << pixel(0.0f);
    // Antialiasing is off, so the line stays on the whole pixels the truncated points give.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPolyline(curve);

    // The start of the curve: a red square of three pixels about it.
    float sx = 0.0f;
    float sy = 0.0f;
    drawingPath.GetPoint(0.0f, sx, sy);
    const QPointF start = TrajectoryPixel(sx, sy, w, h);
    // The square runs from start - 1 to start + 2, truncated, with the bottom right pulled in one
    // pixel, giving 3x3 pixels. A start at (74.5, 74.5) fills (73, 73) through (75, 75).
    const QPoint topLeft = Truncated(start - QPointF(1.0, 1.0));
    const QPoint bottomRight = Truncated(start + QPointF(2.0, 2.0));
    p.fillRect(QRect(topLeft, bottomRight - QPoint(1, 1)), Qt::red);

    // The origin: a blue plus.
    const QPoint origin = Truncated(TrajectoryPixel(OriginX(), OriginY(), w, h));
    const int px = origin.x();
    const int py = origin.y();
    p.setPen(Qt::blue);
    // Each arm reaches 3 pixels out, so the plus is 7 pixels across.
    p.drawLine(px - 3, py, px + 3, py);
    p.drawLine(px, py - 3, px, py + 3);

    // The listener's sides, in the box's font, white on blue.
    p.setFont(PaintBox1->font());
    // Opaque mode paints the blue background behind each letter.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::blue);
    p.setPen(Qt::white);
    const QFontMetrics metrics(PaintBox1->font());
    // Adding the ascent puts the top of each letter 18 pixels above the bottom edge.
    p.drawText(4, h - 18 + metrics.ascent(), QStringLiteral("L"));
    p.drawText(w - 11, h - 18 + metrics.ascent(), QStringLiteral("R"));
    // The painter ends before update, so the box paints a finished bitmap.
    p.end();
    PaintBox1->update();
}

void TSSpatForm::PaintBox1MouseDown(QMouseEvent* event)
{
    // The press point becomes the anchor that each move measures its step from.
    lastX = static_cast<int>(event->position().x());
    lastY = static_cast<int>(event->position().y());
    dragMode = ModeFromKeys(event->modifiers());
}

void TSSpatForm::PaintBox1MouseUp(QMouseEvent*) { dragMode = dmNone; }

void TSSpatForm::PaintBox1MouseMove(QMouseEvent* event)
{
    // Moves with no drag in progress are ignored.
    if (dragMode == dmNone) return;
    // A release the box never saw (a menu took it) ends the drag here.
    if (event->buttons() == Qt::NoButton) {
        dragMode = dmNone;
        return;
    }
    // The mode is read again on every move, so pressing or releasing Ctrl or Shift mid-drag
    // switches what the drag does.
    dragMode = ModeFromKeys(event->modifiers());
    const int X = static_cast<int>(event->position().x());
    const int Y = static_cast<int>(event->position().y());
    // One box width of travel is 2 path units, the span -1..1. Screen y grows downward, so dy is
    // negated: in a 149-pixel box, a 10-pixel move up gives dy ≈ 0.134.
    float dx = static_cast<float>((X - lastX) * 2.0 / PaintBox1->width());
    float dy = static_cast<float>(-(Y - lastY) * 2.0 / PaintBox1->height());
    switch (dragMode) {
    case dmMove: {
        const float ox = OriginX();
        const float oy = OriginY();
        // The same shortened steps set both the drawing path's origin and PathOriginX/Y, so the
        // picture and the processor agree.
        dx = KWShortenStep(ox, dx, -1.0f, 1.0f);
        dy = KWShortenStep(oy, dy, -1.0f, 1.0f);
        drawingPath.SetOrigin(ox + dx, oy + dy);
        const double x = ox + dx;
        const double y = oy + dy;
        spat.PathOriginX.SetFromValue(&x);
        spat.PathOriginY.SetFromValue(&y);
        break;
    }
    case dmRotate: {
        // Only vertical motion rotates. A drag of the full box height (dy = 2) adds about 12.566
        // radians, two turns, before fmod.
        double r = dy * 6.283 + Rotation();
        r = std::fmod(r, 6.2831852);  // within one turn either way
        drawingPath.SetRotation(r);
        spat.PathRotation.SetFromValue(&r);
        break;
    }
    case dmScale: {
        // Vertical motion adds to the scale directly, clamped to 0.1..5. At scale 1.0, a 10-pixel
        // upward move in a 149-pixel box gives 1.134.
        const double k = std::clamp(static_cast<float>(PathScale() + dy), 0.1f, 5.0f);
        drawingPath.SetScale(k);
        spat.PathScale.SetFromValue(&k);
        break;
    }
    case dmNone:
        break;
    }
    // Each step is reported and redrawn, then the anchor moves, so the next step is measured from
    // here.
    ParameterEdited();
    DrawTrajectory();
    lastX = X;
    lastY = Y;
}
