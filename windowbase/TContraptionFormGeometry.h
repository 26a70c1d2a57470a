#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// The placement arithmetic of contraption windows in the properties pane, as free functions.
// "Pane" coordinates are those of the pane's visible client area; "content" coordinates are those
// of the scrolled contents, pane + (h, v) for the scroll positions h and v. A window's own
// geometry is in content coordinates.

// The 10-pixel grid: a requested rectangle in pane coordinates snapped so that its content
// position falls on the grid (floor((left + h) / 10) x 10 - h, never left of the content's
// origin) and its size rounds up to whole tens.
QRect SnapFormBounds(QRect requested, int h, int v);

// Where a window of `size` first opens, in content coordinates: the first 10-pixel grid place,
// rows first, inside the pane's client area whose rectangle meets none of `others` (pane
// coordinates); else the first diagonal place (x0 + d, y0 + d) no other window starts at (top or
// left); else (0, 0). `client` is the pane's client size.
QPoint FindFreeFormPlace(QSize client, int h, int v, QSize size, const std::vector<QRect>& others);

// Where a copy of a window at `window` (content coordinates) goes when it is offset by `shift`
// (a pasted window, moved as its pasted node moved): on each axis the place shifted, or shifted the
// other way where only that keeps it inside `visible` (the pane's visible part, content
// coordinates), else pulled to the nearest edge inside; then on the 10-pixel grid, never left of
// or above `visible` when the window fits there. A window larger than `visible` keeps its top or
// left edge in view.
QPoint ShiftedFormPlace(QRect window, QPoint shift, QRect visible);

// Dragging a window by its header: mouse travel accumulates until it makes whole tens.
struct HeaderDrag {
    int accumulatedX = 0;  // travel not yet applied
    int accumulatedY = 0;
    int lastX = 0;         // last mouse point, header coordinates
    int lastY = 0;

    void Press(int x, int y);
    // A move to (x, y): the step the window takes (whole tens, toward zero; (0, 0) while less than
    // ten pixels have gathered either way). `scrolled` is how far the pane scrolled meanwhile.
    QPoint Move(int x, int y, QPoint scrolled = {});
};

// Where the value hint stands for a control at `control` (screen coordinates) on a screen whose
// available area is `screen`: to the control's right, its top at the control's top; pushed up to
// end at the screen's bottom, flipped to the control's left when it would pass the screen's right
// edge, and never left of the screen.
QRect ValueHintGeometry(QRect control, QSize hint, QRect screen);
