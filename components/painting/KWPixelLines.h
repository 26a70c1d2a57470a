#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>

// Axis-parallel lines drawn as filled pixel runs in logical coordinates, so that they stay one logical
// pixel thick and land on the same pixels at any device pixel ratio.

// A line from (x0, y0) towards (x1, y1), the end point itself not painted; only horizontal and vertical
// lines are supported.
inline void KWLineTo(QPainter& p, int x0, int y0, int x1, int y1, const QColor& c)
{
    if (y0 == y1) {
        if (x1 == x0) return;
        const int a = x1 > x0 ? x0 : x1 + 1;
        const int b = x1 > x0 ? x1 - 1 : x0;
        p.fillRect(QRect(a, y0, b - a + 1, 1), c);
    } else if (x0 == x1) {
        const int a = y1 > y0 ? y0 : y1 + 1;
        const int b = y1 > y0 ? y1 - 1 : y0;
        p.fillRect(QRect(x0, a, 1, b - a + 1), c);
    }
}

inline void KWPixel(QPainter& p, int x, int y, const QColor& c) { p.fillRect(QRect(x, y, 1, 1), c); }
