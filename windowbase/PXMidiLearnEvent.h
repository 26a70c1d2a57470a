#pragma once

#include <QEvent>

#include <cstdint>

class PXContraption;

// The learnt-key message (number 0x0400) that a learning dialog's PXMidiLearnReceiver posts to the
// dialog from the MIDI input thread: the key ((status | channel) << 8) | number.
class PXMidiLearnEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x0400);
    explicit PXMidiLearnEvent(uint32_t key) : QEvent(kType), key(key) {}
    const uint32_t key;
};

// True while `contraption` is one of the document's: a dialog checks this before it touches the
// controllers of a contraption that may have been deleted while it was open. UI thread.
bool PXContraptionIsLive(const PXContraption* contraption);
