#pragma once

#include <QColor>

#include <vector>

#include "KWBreakpointCommon.h"
#include "KWTimelinePanel.h"
#include "PXAutomationPoints.h"

class QMouseEvent;

// The flag whose value plays from song time `t` on, by the controllers' rule that a flag takes effect
// once the clock reaches its time: the last flag at or before t (after every flag of equal time), or
// the first flag when t lies before all of them; null when there are none. A flag added at t with
// this flag's value therefore changes nothing that plays.
template <class Point>
const Point* KWFlagInForce(const std::vector<Point>& points, double t)
{
    if (points.empty()) return nullptr;
    const Point* inForce = &points.front();
    for (const Point& p : points) {
        if (p.time > t) break;
        inForce = &p;
    }
    return inForce;
}

// A kind of flag: the label's right edge and the zone of its box (the preset number, the check box),
// columns relative to the flag's, rows of the editor, all bounds exclusive.
struct KWFlagShape {
    int labelRight;
    int boxLeft, boxRight, boxTop, boxBottom;
};

// What the preset and bool editors of the automation pane share: points shown as flags standing on a
// horizontal baseline (the pole's foot at the point's column, row 35, the label to its right); a
// click on the baseline adds a flag and grabs it; a grabbed flag is dragged along the timeline, past
// other flags (the vector is kept in time order by swapping it with the flags it passes); dragged
// above or below the editor it is pulled out, and released there it is deleted. Any flag, the first
// included, can be moved or deleted, so the vector may become empty. The label's box (the preset
// number, the check box) is the subclass's own.
//
// Every change of the vector lies between OnBeginChange and OnEndChange (the row takes the graph lock
// there); painting and hit tests read the vector without the lock, since only this (user-interface)
// thread changes it. Built for PXPresetTimepoint and PXBoolTimepoint.
template <class Point>
class KWFlagBreakpointEdit : public KWTimelinePanel, public KWBreakpointEvents {
public:
    static constexpr int BaselineRow = 35;        // the baseline and every flag's foot
    static constexpr int ClipColumn = KWClipColumn;  // drawn columns stay within -ClipColumn..ClipColumn
    static constexpr int NoColumn = 2147483647;   // dragColumn while the flag is pulled out
    static constexpr int StripLeft = 5;           // a flag's picture spans column - 5 ..
    static constexpr int StripRight = 30;         // .. column + 30
    enum HitKind : int { hkNone = 0, hkFlag = 1, hkBox = 2 };  // HandleAt's kinds: drag, box

    ~KWFlagBreakpointEdit() override;

    // The edited vector (not owned; null for none). Setting it ends a press or drag in progress
    // without a change (no repaint: the row renders when it sets the window).
    std::vector<Point>* GetPoints() const { return points; }
    void SetPoints(std::vector<Point>* newPoints);
    // The flag under a pressed button, or -1.
    int CurrentPointIndex() const { return dragIndex; }
    // Ends a press or drag in progress without changing the points (the vector or the row goes).
    // Nothing is drawn: the old vector may be gone; the row renders again when it goes on.
    void CancelDrag();

    int GetDragIndex() const { return dragIndex; }
    bool IsDragging() const { return dragIndex != -1 && dragging; }
    bool IsPulledOut() const { return pulledOut; }

    // Pixel of flag `index`: its time's column, kept within +-ClipColumn, on the baseline row.
    void PointToPixel(int index, int& x, int& y) const;
    // The flag whose box, pole or label holds (x, y), the topmost drawn (the latest in the vector)
    // first, with `kind` hkBox or hkFlag; -1 (kind hkNone) when none, or when the editor is too small
    // for mouse input.
    int HandleAt(int x, int y, int& kind) const;
    // (x, y) lies on the baseline, where a click adds a flag.
    static bool IsOnBaseline(int x, int y) { return x >= 6 && 32 <= y && y < 39; }

protected:
    KWFlagBreakpointEdit(QWidget* owner, const KWFlagShape& shape);

    // The flag a click on the baseline adds at `time`.
    virtual Point NewFlagAt(double time) const = 0;
    // Draws one flag with its foot at (x, y); `state` 0 is the normal look, others the subclass's.
    virtual void DrawFlag(QPainter& canvas, int x, int y, const Point& point, int state) const = 0;
    // The state flag `index` is drawn in now.
    virtual int FlagState(int index) const = 0;
    // Drawn over the baseline, under the flags (the bool editor's on bars).
    virtual void DrawUnderFlags(QPainter&) const {}
    // The subclass's box was pressed on flag dragIndex; moved or released with the box pressed.
    virtual void BoxDown() = 0;
    virtual void BoxMove(int, int) {}
    virtual void BoxUp(int, int) {}
    // Pointer moves with no flag under a pressed button.
    virtual void Hover(int, int) {}
    // After a drag step that changed the order or the pulled-out state: true when the whole picture
    // must be rendered again (the bool editor's bars follow the order).
    virtual bool RendersAllAfter(bool /*orderChanged*/) const { return false; }
    // Subclass state to drop with a cancelled press (without drawing).
    virtual void ResetPress() {}

    void RenderContents() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a quick double click is a press like any other (two quick clicks on a
    // check box toggle it twice).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(Qt::MouseButton button, int x, int y);

    int Count() const { return points ? static_cast<int>(points->size()) : 0; }
    bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
    // The flag is left out of the picture (pulled out).
    bool Hidden(int index) const { return pulledOut && index == dragIndex; }
    // Draws the columns left..right (right exclusive) of the picture into the bitmap again: the
    // background, the caption, the baseline, what lies under the flags and every flag reaching into
    // them, the dragged one last.
    void RenderColumns(int left, int right);
    // The flag's raised tab on its pointed foot, (x, y) the foot: label from x - 4 to the shape's
    // right edge, 18 rows tall, its left part (the pole) standing over the foot.
    void DrawFlagBody(QPainter& canvas, int x, int y) const;
    // Renders the strip of flag `index` again and shows it.
    void RedrawFlag(int index);
    // After a drag step: the old strip and the new one, and all between, rendered and shown.
    void RedrawAroundHandle();

    std::vector<Point>* points = nullptr;  // the controller's points, by time; not owned
    int dragIndex = -1;          // flag under a pressed button (grabbed, or its box pressed), -1 none
    bool dragging = false;       // the flag is dragged (not its box pressed)
    bool pulledOut = false;      // the dragged flag is outside and will be deleted on release
    int dragColumn = NoColumn;   // the dragged flag's column at the last repaint
    QColor captionColour;        // watermark caption, taken at each full render

private:
    // The release of the press in progress never came (another window took the mouse meanwhile):
    // the press ends without a change, a pulled-out flag is not deleted. False when a handler closed
    // the editor.
    bool EndLostPress();
    // One drag step to `time`: moves the flag and keeps the order; true when it swapped places.
    bool MoveDraggedFlag(double time);

    const KWFlagShape shape;
};

extern template class KWFlagBreakpointEdit<PXPresetTimepoint>;
extern template class KWFlagBreakpointEdit<PXBoolTimepoint>;
