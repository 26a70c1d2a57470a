#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

// A control point in unit coordinates (-1 .. 1 on both axes, y upward).
struct TFloatPoint {
    float x = 0.0f, y = 0.0f;
    bool operator==(const TFloatPoint&) const = default;
};

enum KWTrigSplineEditMode { emEdit, emMove };

// Unit square to pixels and back for a control of the given client size.
struct KWSplineEditMapping {
    float xScale = 0.0f, yScale = 0.0f;  // pixels per unit
    int centreX = 0, centreY = 0;        // pixels

    static KWSplineEditMapping For(int width, int height);
    QPoint ToPixel(TFloatPoint p) const;
    // Pixel offsets as unit offsets (y upward); 0 on an axis with no room to draw.
    float UnitsX(float pixels) const { return xScale > 0.0f ? pixels / xScale : 0.0f; }
    float UnitsY(float pixels) const { return yScale > 0.0f ? pixels / yScale : 0.0f; }
};

// Orientation of p2 against the line p0 -> p1: +1, -1, or 0 when p2 lies on the segment.
int KWOrientation(QPoint p0, QPoint p1, QPoint p2);
bool KWSegmentsIntersect(QPoint a0, QPoint a1, QPoint b0, QPoint b1);
// `delta` shortened so that value + delta stays within lo .. hi (never moving a value that is
// already outside further out, never pushing it across).
float KWShortenStep(float value, float delta, float lo, float hi);
// A pixel step shortened so that the span low .. high stays within 0 .. limit.
int KWShortenSpanStep(int low, int high, int delta, int limit);
// "x,y, x,y, ..." beginning at point `start`.
QString KWSplineCommaText(const std::vector<TFloatPoint>& points, int start);
// Whole pairs of numbers only, at least three; false (and `out` untouched) otherwise.
bool KWParseSplineCommaText(const QString& text, std::vector<TFloatPoint>& out);

// Editor of a closed spline through control points in the unit square: drag a point, click the
// curve to insert one, Ctrl-click to delete (while more than three remain), Shift-click to choose
// the start point, press elsewhere to drag the whole shape. UI thread only.
class KWTrigSplineEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int TableSize = 256;  // blending entries per piece

    explicit KWTrigSplineEdit(QWidget* owner = nullptr);

    std::function<void(QObject* sender)> OnChange;  // after every release of a press

    QString GetCommaText() const;
    // Replaces the points; text that is not whole pairs of numbers, or has fewer than three pairs,
    // leaves the points as they are.
    void SetCommaText(const QString& text);
    KWTrigSplineEditMode GetEditMode() const { return editMode; }
    void SetEditMode(KWTrigSplineEditMode m);
    int SegmentCount() const { return static_cast<int>(points.size()); }

    const std::vector<TFloatPoint>& Points() const { return points; }
    int SelectedIndex() const { return selectedIndex; }
    const KWSplineEditMapping& Mapping() const { return mapping; }
    QRect PointBox() const { return pointBox; }
    // The point of curve piece j at table entry k (unit coordinates).
    TFloatPoint PiecePoint(int j, int k) const;
    bool PieceHitTest(int X, int Y, int j) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void UpdatePointBox();
    int PointAt(int X, int Y) const;

    KWTrigSplineEditMode editMode = emEdit;
    std::vector<TFloatPoint> points;
    int selectedIndex = 0;  // the start point
    KWSplineEditMapping mapping;
    int grabbed = -1;  // index of the point being dragged
    QPoint last;       // last mouse position
    QRect pointBox;    // the markers' bounding box grown by 5 pixels
    bool captured = false;
    std::array<std::array<float, TableSize>, 4> blend{};  // A, B, C, D
};
