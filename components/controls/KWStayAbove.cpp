/*
 * Raises the above window on the next event-loop pass each time the watched lower window is shown,
 * activated, moved, resized or changes state; parented to the above window, it watches through an
 * event filter that never consumes events.
 */
#include "KWStayAbove.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

KWStayAbove::KWStayAbove(QWidget* above_, QWidget* below) : QObject(above_), above(above_)
{
    if (below) below->installEventFilter(this);
}

bool KWStayAbove::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
    case QEvent::Move:
    case QEvent::Resize:
        Raise();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KWStayAbove::Raise()
{
    // After the lower window's own request has reached the window system.
    QTimer::singleShot(0, this, [this] {
        if (above && above->isVisible()) above->raise();
    });
}
