#pragma once

#include <vector>

#include "KWBreakpointCommon.h"
#include "KWPointGrab.h"
#include "KWTimelinePanel.h"
#include "PXAutomationPoints.h"

class QMouseEvent;
class QPalette;

// Edits the automation curve of one double property in place: the controller's vector of {time,
// value} points, drawn as a polyline with a small raised handle on each point. A click on the curve
// adds a point and grabs it; a grabbed handle is dragged in time (between its neighbours' times) and
// value (within the value limits); dragged above or below the editor it is pulled out, and released
// there it is deleted. Point 0 stays at time 0 and is never pulled out.
//
// Every change of the vector lies between OnBeginChange and OnEndChange (through which the row takes
// the graph lock the audio thread plays the points under); painting and hit tests read the vector
// without the lock, since only this (user-interface) thread changes it.
class KWBreakpointEdit : public KWTimelinePanel,
                         public KWBreakpointEvents,
                         public KWRollOverEvents,
                         public KWPointGrab<KWBreakpointEdit, PXDoubleBreakpoint> {
    Q_OBJECT
public:
    explicit KWBreakpointEdit(QWidget* owner = nullptr);
    ~KWBreakpointEdit() override;


    // Pixel of point `index`, its column kept within +-KWClipColumn on the line to its
    // neighbour (KWClippedVertex).
    void PointToPixel(int index, int& x, int& y) const;
    // Time and value at a pixel (not clamped; may be infinite for a huge window).
    void PixelToPoint(int x, int y, double& time, double& value) const;
    // The first point whose 7 x 7 handle holds (x, y), or -1.
    int HandleAt(int x, int y) const;
    // (x, y) lies within 3 rows of the drawn curve.
    bool IsOnCurve(int x, int y) const;

protected:
    void RenderContents() override;

    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a quick double click is a press like any other.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);

private:
    friend KWPointGrab;
    void UpdateRollOver(int x, int y);
    // Background and caption inside `clip` (the whole client area when empty).
    void DrawBackground(QPainter& canvas, const QRect& clip);
    // The polyline through the points from..to (hidden one left out), on to the right edge when `to`
    // is the last point; then their handles.
    void DrawCurve(QPainter& canvas, int from, int to);
    static void DrawHandle(QPainter& canvas, int x, int y, const QPalette& palette);
    void RedrawAroundHandle();

    QColor captionColour;      // taken when the bitmap is made
};
