#pragma once

#include <Qt>

#include <functional>

class QObject;

// Event handlers of the custom controls. A handler is called only when assigned, synchronously on the
// user-interface thread, with the sending control first.
using KWControlNotify = std::function<void(QObject* sender)>;
// Mouse press, move and release: the button (Qt::NoButton for moves), the modifier keys and the point
// in the sender's coordinates.
using KWControlMouse =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
