#pragma once

#include <QPointer>
#include <Qt>

#include <functional>

class QContextMenuEvent;
class QMenu;
class QMouseEvent;
class QObject;

// Event handlers of the custom controls. A handler is called only when assigned, synchronously on the
// user-interface thread, with the sending control first.
using KWControlNotify = std::function<void(QObject* sender)>;
// Mouse press, move and release: the button (Qt::NoButton for moves), the modifier keys and the point
// in the sender's coordinates.
using KWControlMouse =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

// Calls `handler`, when assigned, for a Qt press, move or release given to `sender`.
void KWRaiseMouse(const KWControlMouse& handler, QObject* sender, const QMouseEvent* event);
// Pops `menu`, when there is one, up where the context-menu event asks.
void KWShowPopupMenu(const QPointer<QMenu>& menu, const QContextMenuEvent* event);

// The events and popup menu of the value controls (the knob and the two sliders), declared once. A
// control derives from it, so the handlers stay the control's own members (`knob->OnMouseDown = ...`).
// OnChange reports the sender and then the control's values: one value, or a range's two.
template <class... Values>
struct KWControlEvents {
    std::function<void(QObject* sender, Values... values)> OnChange;
    KWControlNotify OnClick;  // a left press and release inside the control
    KWControlMouse OnMouseDown;
    KWControlMouse OnMouseMove;
    KWControlMouse OnMouseUp;
    QPointer<QMenu> PopupMenu;  // shown on a context-menu request; not owned
};
