#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <vector>

#include "PXMIDIMappingCurve.h"

class PXMidiControlServer;
class QLabel;

// Geometry of the mapping-curve graph: a 128 x 128 area centred in the paint box. One pixel is 128
// steps of the 14-bit input (vertical, bottom 0, top 16384) and 1/128 of the output (horizontal,
// left 0 = lower limit, right 1 = upper limit).
struct PXCurveGeometry {
    static constexpr int kSize = 128;
    int ox = 0;  // left of the area
    int oy = 0;  // top of the area

    // For a paint box of width W and height H (142 x 142 gives 7, 7).
    static PXCurveGeometry For(int width, int height) { return {(width - kSize) / 2, (height - kSize) / 2}; }
    // Where a point is drawn.
    QPoint PointAt(const MIDIMappingPoint& p) const;
    // The input level (0..128 pixels, upward) of a paint-box row, clamped into the area.
    int LevelAt(int y) const;
};

// The frame colour of the graph: per channel w + (t - w) / 5 of the window colour w and the text
// colour t, truncated toward zero.
QColor PXCurveFrameColour(const QColor& window, const QColor& text);

// The graph on the modulation dialog's "Mapping" page in which the user draws a controller's mapping
// curve: a press on the line inserts a point, points are dragged (the ends only sideways), an inner
// point dragged out of the box is deleted on release, and two readouts of the dialog follow the
// mouse (the input level and the parameter value it gives).
//
// Every change of the points is made under the MIDI control server's lock, under which the audio
// thread evaluates the curve; reading them for drawing takes none (only this thread changes them).
// Inputs stay within 0..16384 and never pass a neighbour's, also for curves read from documents
// whose inputs are not multiples of 128. UI thread.
class TMappingCurvePaintBox : public QWidget {
    Q_OBJECT

public:
    TMappingCurvePaintBox(QWidget* parent, PXMidiControlServer& server);

    // The curve edited; null shows the empty frame and ignores the mouse.
    void SetCurve(PXMIDIMappingCurve* curve);
    PXMIDIMappingCurve* Curve() const { return curve; }
    // The readouts of the dialog, placed relative to `panel` (the frame around the paint box).
    void SetReadouts(QLabel* inputLabel, QLabel* outputLabel, QWidget* panel);
    // Ends any drag and hides the readouts (each opening of the dialog).
    void ResetDragState();
    // The graph must be drawn again; repaints at once when shown.
    void Invalidate();

    // The text of the parameter value at output fraction f (0..1) for the output readout.
    std::function<QString(double fraction)> OutputText;
    // After every change of the points.
    std::function<void()> OnEdited;

    // The gestures, with the position in paint-box pixels.
    void MappingCurvePaintBoxMouseDown(int x, int y);
    void MappingCurvePaintBoxMouseMove(int x, int y);
    void MappingCurvePaintBoxMouseUp();

    bool IsDragging() const { return dragging; }
    bool IsDeletePending() const { return deletePending; }
    int SelectedPoint() const { return dragging ? selectedPoint : -1; }
    PXCurveGeometry Geometry() const { return PXCurveGeometry::For(width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DrawCurve();
    void DrawHandle(class QPainter& p, QPoint at) const;
    void ShowReadouts(int x, int y, int inputLevel, double fraction);
    void HideReadouts();
    void Edited();

    PXMidiControlServer& server;
    PXMIDIMappingCurve* curve = nullptr;
    QLabel* inputReadout = nullptr;
    QLabel* outputReadout = nullptr;
    QWidget* readoutPanel = nullptr;

    QPixmap curveBitmap;      // off-screen image of the graph
    bool curveDirty = true;   // curveBitmap must be drawn again
    QColor frameColour;
    bool dragging = false;
    bool deletePending = false;  // the dragged inner point is outside the box: deleted on release
    int dragMinX = 0, dragMaxX = 0, dragMinY = 0, dragMaxY = 0;  // pixels
    int selectedPoint = -1;      // index of the dragged point
};
