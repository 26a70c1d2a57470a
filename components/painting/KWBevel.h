#pragma once

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QRect>

// Bevelled frames drawn as pixel runs, so that they land on whole pixels at any scale. Every bevel of
// the controls, toolbars and patcher is drawn here.

// A frame `width` pixels thick just inside r, one pixel ring after another: topLeft along the top
// and left, bottomRight along the bottom and right (which win at the corners they share).
inline void KWDrawBevel(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight, int width = 1)
{
    for (int i = 0; i < width; ++i, r.adjust(1, 1, -1, -1)) {
        if (r.width() <= 0 || r.height() <= 0) return;
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }
}

enum class KWEdge { Raised, Sunken, RaisedOuter, RaisedInner };

// A two-pixel 3-D edge inside r in the palette's button colours, optionally filling the middle
// with the button face.
inline void KWDrawEdge(QPainter& p, QRect r, KWEdge edge, const QPalette& pal, bool fillMiddle)
{
    const QColor light = pal.color(QPalette::Button);  // the classic 3-D light is the button face
    const QColor highlight = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor darkShadow = pal.color(QPalette::Shadow);
    switch (edge) {
    case KWEdge::Raised:
        KWDrawBevel(p, r, light, darkShadow);
        r.adjust(1, 1, -1, -1);
        KWDrawBevel(p, r, highlight, shadow);
        break;
    case KWEdge::Sunken:
        KWDrawBevel(p, r, shadow, highlight);
        r.adjust(1, 1, -1, -1);
        KWDrawBevel(p, r, darkShadow, light);
        break;
    case KWEdge::RaisedOuter:
        KWDrawBevel(p, r, light, darkShadow);
        break;
    case KWEdge::RaisedInner:
        KWDrawBevel(p, r, highlight, shadow);
        break;
    }
    if (fillMiddle) {
        r.adjust(1, 1, -1, -1);
        if (r.width() > 0 && r.height() > 0) p.fillRect(r, pal.color(QPalette::Button));
    }
}
