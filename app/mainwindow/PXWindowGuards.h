#pragma once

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
