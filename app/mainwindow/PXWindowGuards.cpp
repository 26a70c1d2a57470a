#include "PXWindowGuards.h"

#include <QGuiApplication>
#include <QWidget>

PXWaitCursor::PXWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
PXWaitCursor::~PXWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

PXUpdateLock::PXUpdateLock(QWidget* window_) : window(window_), wasEnabled(window_ && window_->updatesEnabled())
{
    if (wasEnabled) window->setUpdatesEnabled(false);
}

PXUpdateLock::~PXUpdateLock()
{
    if (wasEnabled) window->setUpdatesEnabled(true);
}
