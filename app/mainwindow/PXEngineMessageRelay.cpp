#include "PXEngineMessageRelay.h"

#include <QCoreApplication>

const QEvent::Type PXEngineMessageRelay::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

PXEngineMessageRelay& PXEngineMessageRelay::Instance()
{
    static PXEngineMessageRelay relay;
    return relay;
}

void PXEngineMessageRelay::Attach(QObject* r)
{
    std::lock_guard guard(lock);
    receiver = r;
}

void PXEngineMessageRelay::PostEngineMessage(uint32_t message) noexcept
{
    std::unique_lock guard(lock, std::try_to_lock);
    if (!guard.owns_lock() || !receiver) return;
    try {
        QCoreApplication::postEvent(receiver, new Event(message));
    } catch (...) {
        // Out of memory on the audio thread: the window re-reads the engine's state on its next
        // update anyway.
    }
}
