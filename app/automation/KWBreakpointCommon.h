#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

#include "KWControlEvents.h"
#include "PXAutomationPoints.h"

class QPainter;
class QPalette;

// What the four breakpoint editors of the automation pane share: the change callbacks and the
// bracket that calls them, the handle events, the sorted insertion and removal of points, the
// caption colours and the caption watermark.

// A callback without captures: a plain function and the pointer it is given. The rows use it to take
// and release the document's graph lock around every change of a point vector. Nothing is called when
// no function is set.
struct KWChangeCallback {
    void (*function)(void*) = nullptr;
    void* context = nullptr;
    void operator()() const
    {
        if (function) function(context);
    }
};

// Calls OnBeginChange when made and OnEndChange when it goes out of scope, so that an exception
// between the two (a failed allocation while inserting) never leaves the graph lock held. When
// OnBeginChange itself throws, OnEndChange is not called. Reserve memory before making the bracket
// where the change may allocate, so that no allocation runs while the lock is held.
class KWChangeBracket {
public:
    KWChangeBracket(const KWChangeCallback& begin, const KWChangeCallback& end) : end(end) { begin(); }
    ~KWChangeBracket() { end(); }
    KWChangeBracket(const KWChangeBracket&) = delete;
    KWChangeBracket& operator=(const KWChangeBracket&) = delete;

private:
    KWChangeCallback end;
};

// The events every breakpoint editor sends (its own members, `editor->OnHandleMove = ...`), each
// with the editor as sender, and the change callbacks around every change of its point vector.
struct KWBreakpointEvents {
    KWControlNotify OnBeginHandleMove;  // a handle was grabbed, or a pulled-out handle came back inside
    KWControlNotify OnHandleMove;       // a drag step moved the grabbed point
    KWControlNotify OnEndHandleMove;    // the handle was pulled out, or released without being deleted
    KWChangeCallback OnBeginChange;     // just before the point vector changes
    KWChangeCallback OnEndChange;       // just after the point vector changed
};

// The roll-over events of the value and range editors (no button down).
struct KWRollOverEvents {
    KWControlNotify OnRollOverHandle;  // the pointer came over a handle
    KWControlNotify OnRollOffHandle;   // the pointer left the rolled-over handle
};

// Calls `event` with `sender` when it is assigned.
inline void KWNotify(const KWControlNotify& event, QObject* sender)
{
    if (event) event(sender);
}

// Calls `event` with `sender` as KWNotify does and tells whether the sender still exists afterwards:
// a handler may close the row that owns the editor, and the editor's handlers must then stop.
bool KWNotifyAlive(const KWControlNotify& event, QObject* sender);

// Roll-over tracking with `h` the handle under the pointer (or -1): when it differs from
// `rollOverIndex`, either a handle is reached from none (OnRollOverHandle when h is a handle) or the
// rolled-over one is left (OnRollOffHandle, and rollOverIndex -1, so that the next handle reached
// sends OnRollOverHandle again).
void KWUpdateRollOver(int& rollOverIndex, int h, const KWRollOverEvents& events, QObject* sender);

// Inserts `point` in time order after every point of equal or earlier time and returns its index; a
// new point never replaces one. May allocate.
template <class P>
int InsertPointSorted(std::vector<P>& points, const P& point)
{
    return InsertTimepoint(points, point);
}

// Erases the point at `index` when the index is inside the vector; otherwise does nothing.
template <class P>
void RemovePointAt(std::vector<P>& points, int index)
{
    if (index >= 0 && static_cast<size_t>(index) < points.size()) points.erase(points.begin() + index);
}

// Inserts `point` as InsertPointSorted does, between OnBeginChange and OnEndChange, and returns its
// index. The new vector is built beforehand and swapped in under the bracket, so that nothing is
// allocated or freed while the graph lock is held, and the audio thread never reads a buffer that
// is being reallocated.
template <class P>
int InsertPointBracketed(std::vector<P>& points, const P& point, const KWChangeCallback& begin,
                         const KWChangeCallback& end)
{
    std::vector<P> next;
    next.reserve(points.size() + 1);
    next = points;
    const int index = InsertPointSorted(next, point);
    {
        KWChangeBracket change(begin, end);
        points.swap(next);
    }
    return index;  // the old buffer is freed here, after the lock
}

// Columns of the drawn curves stay within -KWClipColumn..KWClipColumn, far outside any screen.
inline constexpr int KWClipColumn = 5000;

// The drawn pixel of vertex `i` of a polyline of `count` vertices whose pixels, unclipped, are given
// by `raw(j, x, y)`. A vertex beyond a clip column is moved onto it along the segment toward its
// inner neighbour (using the neighbour's unclipped pixel), so the segment keeps its true slope on
// screen; the first vertex beyond the right column and the last beyond the left keep their row.
template <class RawPixel>
void KWClippedVertex(int i, int count, RawPixel raw, int& x, int& y)
{
    raw(i, x, y);
    if (x < -KWClipColumn) {
        if (i < count - 1) {
            int xn, yn;
            raw(i + 1, xn, yn);
            if (xn > -KWClipColumn) {
                const float r = static_cast<float>(-KWClipColumn - x) / static_cast<float>(xn - x);
                y = static_cast<int>(y + (static_cast<float>(yn) - y) * r);
            }
        }
        x = -KWClipColumn;
    } else if (x > KWClipColumn) {
        if (i > 0) {
            int xp, yp;
            raw(i - 1, xp, yp);
            if (xp < KWClipColumn) {
                const float r = static_cast<float>(KWClipColumn - xp) / static_cast<float>(x - xp);
                y = static_cast<int>(yp + (static_cast<float>(y) - yp) * r);
            }
        }
        x = KWClipColumn;
    }
}

// The row of the straight line from (x0, y0) to (x1, y1) at column x, x0 < x < x1 (the fraction in
// single precision).
inline int KWRowOnSegment(int x0, int y0, int x1, int y1, int x)
{
    const float f = static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
    return static_cast<int>(y0 + (static_cast<float>(y1) - y0) * f);
}

// The editors' lightening rule: each of red, green and blue moves up by half the smallest headroom to
// 255; when one channel is already 255, all move down by half the smallest channel instead.
QColor KWLightenedColour(const QColor& colour);
// The colour standing in for the system's inactive window caption colour: the palette's inactive
// dark shade (a mid grey on the usual light themes).
QColor KWInactiveCaptionColour(const QPalette& palette);
// The watermark caption's colour: the inactive caption colour, lightened.
QColor KWCaptionColour(const QPalette& palette);
// The watermark caption's font: 18 points, bold and italic, "Verdana" (or the closest sans serif).
QFont KWCaptionFont();
// Draws `caption` in the caption font and `colour` with its top left corner at (5, 0), leaving the
// painter's font and pen as they were.
void KWDrawCaption(QPainter& canvas, const QString& caption, const QColor& colour);
