#include "PXFocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QWidget>

PXFocusKeeper::PXFocusKeeper(QObject* parent) : QObject(parent) {}

bool PXFocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::WindowActivate) {
        // The window system's focus arrived: a hand-over is done.
        if (window->isWindow() && window->isVisible()) handedTo = nullptr;
        return false;
    }
    if (event->type() != QEvent::Hide) return false;
    // Only a window that had the keyboard, or was handed it and hides before the focus arrived;
    // menus, tool tips and windows shown without activation never take it from another.
    if (!window->isWindow() || !window->windowHandle()) return false;
    if (window->windowHandle() != QGuiApplication::focusWindow() && window != handedTo) return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || window->testAttribute(Qt::WA_ShowWithoutActivating)) return false;
    owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // At once, in the same request stream as the unmap: a key pressed just after the window went
    // would otherwise reach the root window before the focus comes back.
    HandTo(NextFocus(window));
    if (!pending) {
        pending = true;
        QTimer::singleShot(0, this, [this] { GiveFocusBack(); });
    }
    return false;
}

QWidget* PXFocusKeeper::NextFocus(const QWidget* hidden) const
{
    QWidget* next = QApplication::activeModalWidget();
    if (!next || next == hidden || !next->isVisible()) next = owner;
    return next && next != hidden && next->isVisible() ? next : nullptr;
}

void PXFocusKeeper::HandTo(QWidget* next)
{
    if (!next) return;
    handedTo = next;
    next->activateWindow();
}

void PXFocusKeeper::GiveFocusBack()
{
    pending = false;
    // Again once the events of the moment are handled, unless a window has the focus by now (the
    // one that hid may still be the focus window until the server's focus change arrives).
    if (const QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible()) return;
    HandTo(NextFocus(nullptr));
}
