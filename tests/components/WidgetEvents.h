#pragma once

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QWidget>

// Mouse moves with modifier keys and held buttons, which QTest::mouseMove cannot carry.
inline void SendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

inline void DragMove(QWidget* w, QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, modifiers);
}

// A grabbed pixel against a palette colour, compared as 8-bit RGB (palette colours may carry 16-bit
// components that an RGB32 image cannot hold).
inline bool operator==(QRgb pixel, const QColor& colour) { return (pixel | 0xFF000000u) == colour.rgb(); }
inline bool operator!=(QRgb pixel, const QColor& colour) { return !(pixel == colour); }
