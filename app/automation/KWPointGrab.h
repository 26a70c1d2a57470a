#pragma once

#include <cfloat>
#include <vector>

#include <Qt>

#include "KWBreakpointCommon.h"

// The grab state of an editor whose handles are points of one controller vector, and what the value
// and range editors do alike with it: the release (delete a pulled-out point, else end the move),
// a press whose release never came, and cancelling. Derived is a KWTimelinePanel with
// KWBreakpointEvents and an UpdateRollOver(x, y).
template <class Derived, class Point>
class KWPointGrab {
public:
    // The edited vector (not owned; null for none). Setting it cancels a drag in progress (no
    // repaint: the row renders when it sets the window).
    std::vector<Point>* GetPoints() const { return points; }
    void SetPoints(std::vector<Point>* newPoints)
    {
        CancelDrag();
        rollOverIndex = -1;
        points = newPoints;
    }
    // The grabbed point, else the one under the pointer, else -1.
    int CurrentPointIndex() const { return dragIndex != -1 ? dragIndex : rollOverIndex; }
    // Ends a drag in progress without changing the points (the vector or the row is going away).
    void CancelDrag()
    {
        dragIndex = -1;
        pulledOut = false;
    }

    int GetDragIndex() const { return dragIndex; }
    bool IsPulledOut() const { return pulledOut; }
    int GetRollOverIndex() const { return rollOverIndex; }

protected:
    int Count() const { return points ? static_cast<int>(points->size()) : 0; }
    // The grabbed point is left out of the picture while pulled out.
    bool Hidden(int index) const { return pulledOut && index == dragIndex; }

    // The start of a left-button press; false when the editor takes none (another button, no
    // vector, too small, or a handler closed the editor while a lost press ended).
    bool StartPress(Qt::MouseButton button)
    {
        Derived& self = static_cast<Derived&>(*this);
        if (button != Qt::LeftButton || !points || !self.IsUsable()) return false;
        if (dragIndex != -1 && !EndLostPress()) return false;
        pulledOut = false;
        return true;
    }

    // Point `dragIndex` is grabbed: point 0 stays at time 0, any other moves between its
    // neighbours' times (the last one without an upper bound).
    void BeginGrab()
    {
        Derived& self = static_cast<Derived&>(*this);
        const std::vector<Point>& list = *points;
        if (dragIndex == 0) {
            dragMinTime = dragMaxTime = 0.0;
        } else {
            dragMinTime = list[dragIndex - 1].time;
            dragMaxTime = dragIndex + 1 < Count() ? list[dragIndex + 1].time : DBL_MAX;
        }
        KWNotifyAlive(self.OnBeginHandleMove, &self);
    }

    // Button up: a pulled-out point is deleted, any other grabbed one ends its move.
    void ReleaseGrab(Qt::MouseButton button, int x, int y)
    {
        Derived& self = static_cast<Derived&>(*this);
        if (button == Qt::LeftButton && dragIndex != -1) {
            if (points && dragIndex < Count()) {
                if (pulledOut) {
                    KWChangeBracket change(self.OnBeginChange, self.OnEndChange);
                    RemovePointAt(*points, dragIndex);
                } else if (!KWNotifyAlive(self.OnEndHandleMove, &self)) {
                    return;
                }
            }
            CancelDrag();
        }
        if (self.IsUsable()) self.UpdateRollOver(x, y);
    }

    // The release of the press in progress never came (another window took the mouse meanwhile):
    // the press ends without a change and a pulled-out point is kept. False when a handler closed
    // the editor.
    bool EndLostPress()
    {
        Derived& self = static_cast<Derived&>(*this);
        const bool shown = !pulledOut;
        CancelDrag();
        self.Refresh();  // a pulled-out point shows again
        return !shown || KWNotifyAlive(self.OnEndHandleMove, &self);
    }

    std::vector<Point>* points = nullptr;  // the controller's points, by time; not owned
    int dragIndex = -1;                    // grabbed point, -1 when none
    double dragMinTime = 0.0;              // bounds of the grabbed point's time (clock ticks)
    double dragMaxTime = 0.0;
    bool pulledOut = false;                // the grabbed point is outside and will be deleted on release
    int rollOverIndex = -1;                // handle under the pointer while none is grabbed
};
