#pragma once

#include <cstdint>

// A window the engine posts its messages to: the main window (MIDI clock started or stopped the
// song clock; a plug-in changed its own parameters) and the sound-file dialog's panel (the preview
// played to its end). The engine calls
// PostEngineMessage on the audio thread, so an implementation must only queue the message (for
// example with QCoreApplication::postEvent) and return; it must not block or touch a widget.
class PXEngineNotifyTarget {
public:
    static constexpr uint32_t kSyncStarted = 0x400;   // MIDI clock started the song clock
    static constexpr uint32_t kSyncStopped = 0x401;   // MIDI clock stopped it
    static constexpr uint32_t kPreviewEnded = 0x3BD;  // the previewed sound file has played to its end
    // Plug-ins changed parameters themselves: the receiver calls VSTHost::DeliverAutomation.
    static constexpr uint32_t kPluginAutomated = 0x402;
    // The document was marked modified on another thread: the receiver refreshes its File commands.
    static constexpr uint32_t kDocumentChanged = 0x403;

    // Any thread, never blocks.
    virtual void PostEngineMessage(uint32_t message) noexcept = 0;

protected:
    ~PXEngineNotifyTarget() = default;
};
