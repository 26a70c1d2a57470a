/*
 * Placement arithmetic for contraption windows on a 10-pixel grid in the scrolled pane, converting
 * between pane and content coordinates by adding the scroll positions h and v. HeaderDrag is the
 * only part with state, and Press must reset it before a run of Move calls.
 */
#include "TContraptionFormGeometry.h"

#include <algorithm>

namespace {

// Rounds down to a multiple of ten; the negative branch subtracts 9 because integer division
// truncates toward zero, so -1 gives -10.
int FloorTens(int v) { return (v >= 0 ? v / 10 : (v - 9) / 10) * 10; }
int CeilTens(int v) { return (v + 9) / 10 * 10; }
int Mod10(int v) { return ((v % 10) + 10) % 10; }

}  // namespace

QRect SnapFormBounds(QRect requested, int h, int v)
{
    // Example: x 23 with h 15 is content 38, floored to 30, back to pane 15; an x left of -h is
    // first raised to the content origin.
    const int left = FloorTens(std::max(requested.x(), -h) + h) - h;
    const int top = FloorTens(std::max(requested.y(), -v) + v) - v;
    return QRect(left, top, CeilTens(requested.width()), CeilTens(requested.height()));
}

QPoint FindFreeFormPlace(QSize client, int h, int v, QSize size, const std::vector<QRect>& others)
{
    // The first pane offset whose content position lies on the grid: h 15 gives x0 5, which is
    // content 20.
    const int x0 = Mod10(h) == 0 ? 0 : 10 - Mod10(h);
    const int y0 = Mod10(v) == 0 ? 0 : 10 - Mod10(v);
    const int maxX = client.width() - size.width();
    const int maxY = client.height() - size.height();
    for (int y = y0; y <= maxY; y += 10) {
        for (int x = x0; x <= maxX; x += 10) {
            const QRect candidate(x, y, size.width(), size.height());
            const bool free = std::none_of(others.begin(), others.end(),
                                           [&](const QRect& o) { return o.intersects(candidate); });
            if (free) return QPoint(x + h, y + v);
        }
    }
    // Reached when no grid place is free; if the window is larger than the client on both axes, n
    // is at most zero and the result is (0, 0).
    const int n = std::max(maxX, maxY);
    for (int d = 0; d < n; d += 10) {
        const bool taken = std::any_of(others.begin(), others.end(), [&](const QRect& o) {
            return o.top() == y0 + d || o.left() == x0 + d;
        });
        if (!taken) return QPoint(d + x0 + h, d + y0 + v);
    }
    return QPoint(0, 0);
}

namespace {

// One axis of ShiftedFormPlace: `place` and `size` of the window, `low` and `length` of the view.
int ShiftedAxis(int place, int size, int shift, int low, int length)
{
    const int high = std::max(low, low + length - size);  // the last place that keeps it inside
    const auto inside = [&](int at) { return at >= low && at <= high; };
    int at = place + shift;
    // Example: view 105..505 and a window 100 wide (high 405); place 380 shifted by 50 is 430,
    // which is outside, so 330 is used. At 105 the floor is 100, below low, so the ceiling 110 is
    // taken.
    if (!inside(at) && inside(place - shift)) at = place - shift;
    at = std::clamp(at, low, high);
    const int snapped = FloorTens(at);
    if (snapped >= low) return snapped;
    return CeilTens(at) <= high ? CeilTens(at) : at;
}

}  // namespace

QPoint ShiftedFormPlace(QRect window, QPoint shift, QRect visible)
{
    return QPoint(ShiftedAxis(window.x(), window.width(), shift.x(), visible.x(), visible.width()),
                  ShiftedAxis(window.y(), window.height(), shift.y(), visible.y(), visible.height()));
}

void HeaderDrag::Press(int x, int y)
{
    lastX = x;
    lastY = y;
    accumulatedX = 0;
    accumulatedY = 0;
}

QPoint HeaderDrag::Move(int x, int y, QPoint scrolled)
{
    accumulatedX += x - lastX;
    accumulatedY += y - lastY;
    QPoint step;
    if (-10 < accumulatedX && accumulatedX < 10 && -10 < accumulatedY && accumulatedY < 10) {
        lastX = x;
        lastY = y;
    } else {
        // Whole tens toward zero, with the remainder kept: 13 steps 10 and leaves 3, -13 steps -10
        // and leaves -3; an axis under ten steps 0.
        step = QPoint(accumulatedX / 10 * 10, accumulatedY / 10 * 10);
        accumulatedX -= step.x();
        accumulatedY -= step.y();
        // The window moves by the step, so the same mouse point now lies that much back in header
        // coordinates.
        lastX = x - step.x();
        lastY = y - step.y();
    }
    lastX += scrolled.x();
    lastY += scrolled.y();
    return step;
}

QRect ValueHintGeometry(QRect control, QSize hint, QRect screen)
{
    int left = control.x() + control.width();
    int top = control.y();
    const int screenBottom = screen.y() + screen.height();
    const int screenRight = screen.x() + screen.width();
    if (screenBottom < top + hint.height()) top = screenBottom - hint.height();
    if (screenRight < left + hint.width()) left = control.x() - 6 - hint.width();
    left = std::max(left, screen.x());
    return QRect(QPoint(left, top), hint);
}
