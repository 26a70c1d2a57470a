#pragma once

#include <QColor>
#include <Qt>

#include <cstdint>
#include <vector>

#include "KWBreakpointCommon.h"
#include "KWPointGrab.h"
#include "KWTimelinePanel.h"
#include "PXAutomationPoints.h"

class QMouseEvent;
class QPainterPath;

// ---- How a drag step moves a range point's edges (free functions, for the editor and its tests) ----

// Edge 0 is the low edge (lower handle), edge 1 the high edge (upper handle).
inline constexpr uint8_t KWLowEdge = 0;
inline constexpr uint8_t KWHighEdge = 1;

// The moves of the low and the high edge for a pointer move `delta` with the grabbed edge and the
// keys held: none moves the grabbed edge; Shift both edges together; Alt only the other edge; Shift
// and Alt the grabbed edge by delta and the other by -delta (the band widens or narrows).
void KWRangeEdgeMoves(uint8_t grabbedEdge, bool shift, bool alt, double delta, double& dLow, double& dHigh);

// The edges after moving them by dLow and dHigh, kept inside valueMin..valueMax with the low edge at or
// below the high edge: an edge stopped at a limit stops the other by the same amount (or its mirror
// for opposite moves); edges moving toward each other stop in the middle.
struct KWRangeEdges {
    float low, high;
};
KWRangeEdges KWMoveRangeEdges(float low, float high, double dLow, double dHigh, double valueMin, double valueMax);

// A point for the band at a pixel: the inserted value on the hit edge, the band's other edge at that
// time, ordered low <= high and clamped to valueMin..valueMax (a click in the margin or on a band
// thinner than the hit zone may give a value beyond a limit or the other edge).
PXRangeBreakpoint KWRangePointForEdge(double time, double value, uint8_t edge, float bandLow, float bandHigh,
                                      double valueMin, double valueMax);

// Edits the automation of one range property in place: the controller's vector of {time, low, high}
// points, drawn as a band between two polylines with a wedge handle below each low point and above
// each high point. A drag moves the grabbed edge, or both, as KWRangeEdgeMoves says for the keys
// held (Ctrl counts as Alt, since window managers often take Alt with a drag). Clicks on an edge line
// add a point; a handle pulled out (an upper one above, a lower one below the editor) and released
// there deletes its point. Point 0 stays at time 0 and is never pulled out.
//
// Every change of the vector lies between OnBeginChange and OnEndChange, as in KWBreakpointEdit.
class KWRangeBreakpointEdit : public KWTimelinePanel,
                              public KWBreakpointEvents,
                              public KWRollOverEvents,
                              public KWPointGrab<KWRangeBreakpointEdit, PXRangeBreakpoint> {
    Q_OBJECT
public:
    explicit KWRangeBreakpointEdit(QWidget* owner = nullptr);
    ~KWRangeBreakpointEdit() override;

    uint8_t GetGrabbedEdge() const { return grabbedEdge; }
    QColor GetCaptionColour() const { return captionColour; }
    QColor GetInsideCaptionColour() const { return insideCaptionColour; }
    QColor GetBandColour() const { return bandColour; }

    // Pixel of (time, value) by the timeline's mappings.
    void PointToPixel(double time, double value, int& x, int& y) const;
    // Time and value at a pixel (not clamped; may be infinite for a huge window).
    void PixelToPoint(int x, int y, double& time, double& value) const;
    // The first point whose lower or upper handle zone holds (x, y), with the edge; -1 when none.
    int HandleAt(int x, int y, uint8_t& edge) const;
    // (x, y) lies within 3 rows of the low or the high edge line; `edge` says which.
    bool IsOnCurve(int x, int y, uint8_t& edge) const;

protected:
    void RenderContents() override;

    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a quick double click is a press like any other.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(Qt::KeyboardModifiers keys, int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);

private:
    friend KWPointGrab;
    void UpdateRollOver(int x, int y);
    void TakeColours();
    // Copies the strip around the grabbed point to the screen after a drag step.
    void ShowAroundHandle();

    uint8_t grabbedEdge = KWLowEdge;  // edge of the grabbed or inserted handle
    double lastPointerValue = 0.0;    // value under the pointer at the previous event of the drag
    QColor captionColour;             // caption outside the band
    QColor insideCaptionColour;       // caption where it lies inside the band
    QColor bandColour;                // fill of the band
};
