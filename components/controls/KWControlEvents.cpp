/*
 * Forwards Qt mouse and context-menu events to a control's assigned handler or popup menu.
 */
#include "KWControlEvents.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

void KWRaiseMouse(const KWControlMouse& handler, QObject* sender, const QMouseEvent* event)
{
    if (!handler) return;
    // The position is rounded to whole pixels in the sender's coordinates.
    const QPoint pt = event->position().toPoint();
    const Qt::MouseButton button = event->type() == QEvent::MouseMove ? Qt::NoButton : event->button();
    handler(sender, button, event->modifiers(), pt.x(), pt.y());
}

void KWShowPopupMenu(const QPointer<QMenu>& menu, const QContextMenuEvent* event)
{
    if (menu) menu->popup(event->globalPos());
}
