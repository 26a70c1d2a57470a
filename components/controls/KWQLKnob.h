#pragma once

#include <QPixmap>
#include <QPolygon>
#include <QWidget>

#include <array>
#include <vector>

#include "KWControlEvents.h"
#include "KWValueMapping.h"

enum KWQLKnobScale { ksLinear, ksLogarithmic };

// Geometry of the knob, in pixels of the control.

// The client rectangle made square and centred along its longer side.
QRect KWKnobSquareBox(int width, int height);
// The pointer's angle for position p: pi * (0.25 + 1.5 p), pointing lower left at 0, up at 0.5,
// lower right at 1 (the point functions below turn it clockwise on screen).
double KWKnobAngle(double p);
// The point of the box's ellipse at angle a, truncated to integers.
QPoint KWKnobEllipsePoint(const QRect& box, double a);
// The box of the inner ring (and of the pointer): the square box less the tick space, less 2 more.
QRect KWKnobInnerBox(const QRect& squareBox, bool ticks);
// The pointer bar's corners A, B, C, D for the pointer box and angle a.
std::array<QPoint, 4> KWKnobPointer(const QRect& pointerBox, double a);
// Whether each pointer edge (A-B, B-C, C-D, D-A) is drawn in the highlight colour (else shadow).
std::array<bool, 4> KWKnobPointerEdgeLit(double a);

// A round rotary control for one value between Min and Max; the pointer turns through 270 degrees
// and a vertical drag anywhere on the control turns it (100 pixels end to end, 1000 with Ctrl).
// The value is not stored: it is derived from the pointer position on every read.
class KWQLKnob : public QWidget, public KWControlEvents<double> {
    Q_OBJECT

public:
    explicit KWQLKnob(QWidget* parent = nullptr);

    double GetMin() const { return m_min; }
    void SetMin(double v);  // keeps the value (clamped); may fire OnChange
    double GetMax() const { return m_max; }
    void SetMax(double v);  // keeps the value (clamped); may fire OnChange
    double GetValue() const;
    // Moves the pointer; fires OnChange with v as given when the position changed and the knob is
    // not loading.
    void SetValue(double v);
    double GetFrequency() const { return m_frequency; }
    void SetFrequency(double v);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle s);
    KWQLKnobScale GetScale() const { return m_scale; }
    void SetScale(KWQLKnobScale s);  // the position stays; the value follows the new scale
    void AddTick(double v);          // at the front of the manual ticks; no repaint
    void ClearTicks();               // no repaint
    const std::vector<double>& Ticks() const { return m_ticks; }

    // 0 .. 1, where the pointer stands.
    double GetPosition() const { return m_position; }
    // While loading, value writes move the pointer but fire nothing.
    void SetLoading(bool loading) { m_loading = loading; }
    bool IsLoading() const { return m_loading; }
    // The pointer as last painted (empty before the first paint).
    QRect PointerBox() const { return m_pointerBox; }

    QSize sizeHint() const override { return {35, 35}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    KWValueScale MappingScale() const;
    void PaintRingsAndTicks(QPainter& p, const QRect& squareBox) const;
    void PaintPointer(QPainter& p) const;
    const QPixmap& Background();

    double m_lastY = 0.0;  // y of the last press or handled move (sub-pixel)
    bool m_dragging = false;
    QRect m_pointerBox;
    static constexpr int kTickLength = 4;
    std::vector<double> m_ticks;
    double m_position = 0.0;  // 0 .. 1
    double m_min = 0.0;
    double m_max = 1.0;
    TTickStyle m_tickStyle = tsNone;
    double m_frequency = 1.0;  // spacing of automatic ticks, value units
    KWQLKnobScale m_scale = ksLinear;
    bool m_loading = false;

    // Rings and ticks, redrawn only when what they show changes.
    QPixmap m_background;
    QString m_backgroundKey;
};
