#pragma once

#include <QEvent>

#include <cstdint>
#include <mutex>

#include "PXEngineNotifyTarget.h"

class QObject;

// Carries the engine's messages (MIDI clock started or stopped the song clock) from the audio
// thread to the main window as posted events. The engine keeps a pointer to this relay, which
// lives for the whole process, never to the window: the window attaches and detaches itself, and a
// message in flight while the window goes is dropped, never delivered to a destroyed object.
class PXEngineMessageRelay final : public PXEngineNotifyTarget {
public:
    // The posted event; its type is kEventType and it carries the engine's message number.
    class Event : public QEvent {
    public:
        explicit Event(uint32_t message) : QEvent(kEventType), message(message) {}
        const uint32_t message;
    };
    static const QEvent::Type kEventType;

    // The one relay of the process.
    static PXEngineMessageRelay& Instance();

    // UI thread. Null detaches; once Attach(nullptr) returns, nothing is posted to the old receiver.
    void Attach(QObject* receiver);

    // Any thread, never blocks: a message that meets the window going is dropped.
    void PostEngineMessage(uint32_t message) noexcept override;

private:
    PXEngineMessageRelay() = default;

    std::mutex lock;              // held while a message is posted and while the receiver changes
    QObject* receiver = nullptr;  // under `lock`
};
