#pragma once

#include <functional>

class QEvent;
class QObject;
class QWidget;

// The hourglass for a scope: the override cursor is restored on every way out, exceptions
// included. UI thread.
class PXWaitCursor {
public:
    PXWaitCursor();
    ~PXWaitCursor();
    PXWaitCursor(const PXWaitCursor&) = delete;
    PXWaitCursor& operator=(const PXWaitCursor&) = delete;
};

// A window's drawing suspended for a scope (its updates off) and resumed on every way out;
// a window whose updates were off already keeps them off. UI thread.
class PXUpdateLock {
public:
    explicit PXUpdateLock(QWidget* window);
    ~PXUpdateLock();
    PXUpdateLock(const PXUpdateLock&) = delete;
    PXUpdateLock& operator=(const PXUpdateLock&) = delete;

private:
    QWidget* window;
    bool wasEnabled;
};

// Runs `step` once, from the event loop, at the first event of `watched` that `arrived` accepts, or
// after `giveUpMs` without one (when positive; otherwise it waits as long as it takes). Owned by
// `owner`: when the owner goes first, nothing runs. UI thread.
void PXWhenEventArrives(QObject* watched, QObject* owner, std::function<bool(const QEvent&)> arrived,
                        std::function<void()> step, int giveUpMs = 0);

// Runs `step` once, from the event loop, after `window` (a top-level widget being shown) is first
// exposed on the screen: by then the window system has given it its size (a window manager
// maximises a window before it maps it), so what `step` places in the window's panes, or
// beside them, lands where the user will see it. Nothing runs when the window goes first. UI
// thread.
void PXWhenFirstExposed(QWidget* window, std::function<void()> step);
