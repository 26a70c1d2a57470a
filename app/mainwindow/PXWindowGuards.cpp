/*
 * Provides scope guards for the override cursor and for a widget's updates, plus a one-shot
 * watcher that runs a step from the event loop. EventArrival is a child of the owner: it filters
 * the watched object's events until the predicate accepts one or the timeout fires, then queues
 * the step with the owner as context and deletes itself. PXWhenFirstExposed uses it to wait for a
 * platform window's first expose.
 */
#include "PXWindowGuards.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

PXWaitCursor::PXWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
PXWaitCursor::~PXWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

// wasEnabled is false for a null window and for one whose updates were already off, so the
// destructor then leaves them alone.
PXUpdateLock::PXUpdateLock(QWidget* window_) : window(window_), wasEnabled(window_ && window_->updatesEnabled())
{
    if (wasEnabled) window->setUpdatesEnabled(false);
}

PXUpdateLock::~PXUpdateLock()
{
    if (wasEnabled) window->setUpdatesEnabled(true);
}

namespace {

// Watches an object's events until one arrives (or the time is up), then hands the step to the
// event loop and goes.
class EventArrival : public QObject {
public:
    EventArrival(QObject* watched_, QObject* owner, std::function<bool(const QEvent&)> arrived_,
                 std::function<void()> step_, int giveUpMs)
        : QObject(owner), watched(watched_), arrived(std::move(arrived_)), step(std::move(step_))
    {
        watched->installEventFilter(this);
        // The timer's context is this object, so the timer goes away with it.
        if (giveUpMs > 0) QTimer::singleShot(giveUpMs, this, [this] { Finish(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (arrived(*event)) Finish();
        // Events are only watched, never consumed.
        return false;
    }

private:
    void Finish()
    {
        // Both the timeout and an accepted event lead here; only the first of them counts.
        if (finished) return;
        finished = true;
        if (watched) watched->removeEventFilter(this);
        // Queued with the owner as context, so Qt drops the call if the owner is gone by then; the
        // step is moved out, so it can run at most once.
        QTimer::singleShot(0, parent(), std::move(step));
        deleteLater();
    }

    QPointer<QObject> watched;
    std::function<bool(const QEvent&)> arrived;
    std::function<void()> step;
    bool finished = false;
};

}  // namespace

void PXWhenEventArrives(QObject* watched, QObject* owner, std::function<bool(const QEvent&)> arrived,
                        std::function<void()> step, int giveUpMs)
{
    new EventArrival(watched, owner, std::move(arrived), std::move(step), giveUpMs);
}

void PXWhenFirstExposed(QWidget* window, std::function<void()> step)
{
    if (!window) return;
    // With no platform window yet, or one already exposed, the step is queued at once.
    if (!window->windowHandle() || window->windowHandle()->isExposed()) {
        QTimer::singleShot(0, window, std::move(step));
        return;
    }
    QWindow* platformWindow = window->windowHandle();
    PXWhenEventArrives(
        platformWindow, window,
        [platformWindow](const QEvent& event) { return event.type() == QEvent::Expose && platformWindow->isExposed(); },
        std::move(step));
}
