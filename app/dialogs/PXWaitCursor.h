#pragma once

#include <QGuiApplication>

// The hourglass for a scope, restored on every path out of it (exceptions included). UI thread.
struct PXWaitCursor {
    PXWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PXWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    PXWaitCursor(const PXWaitCursor&) = delete;
    PXWaitCursor& operator=(const PXWaitCursor&) = delete;
};
