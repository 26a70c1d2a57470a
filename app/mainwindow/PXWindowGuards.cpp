#include "PXWindowGuards.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

namespace {

// Watches the window's platform window for its first exposure, then hands the step to the event
// loop and goes.
class FirstExposure : public QObject {
public:
    // Owned by `window`: gone with it, and the step with it.
    FirstExposure(QWidget* window, std::function<void()> step_) : QObject(window), step(std::move(step_))
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(step));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> step;
};

}  // namespace

void PXWhenFirstExposed(QWidget* window, std::function<void()> step)
{
    if (!window) return;
    if (!window->windowHandle() || window->windowHandle()->isExposed()) {
        QTimer::singleShot(0, window, std::move(step));
        return;
    }
    new FirstExposure(window, std::move(step));
}
