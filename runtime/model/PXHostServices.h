#pragma once

#include <functional>
#include <optional>
#include <string>

// What the patch runtime needs of the application around it. The application shell installs
// the real services (Qt clipboard, help viewer, the document's modified flag); until then, and
// in tests, the defaults do nothing and the clipboard is empty.

// Plain-text clipboard.
class PXClipboard {
public:
    virtual ~PXClipboard() = default;
    virtual std::optional<std::string> GetText() = 0;  // nullopt when no text is offered
    virtual void SetText(const std::string& text) = 0;
};

namespace PXHost {

// UI thread. Null restores the empty default.
void SetClipboard(PXClipboard* clipboard);
PXClipboard& Clipboard();

// Marks the document modified. Mostly the UI thread, but a preset recalled by the preset
// controller (MIDI program change, automation) marks it on the audio thread: the handler must
// be safe there (set an atomic flag; no lock, no allocation, no Qt).
void SetDocumentModifiedHandler(std::function<void()> handler);
void MarkDocumentModified();

// Opens the help topic with this context number. UI thread.
void SetHelpHandler(std::function<void(int context)> handler);
void ShowHelpContext(int context);

// Shows a message box with this text and caption; `flags` as the class library's message box
// (0 OK only, 0x30 the exclamation icon). UI thread, never while the graph lock is held.
void SetMessageHandler(std::function<void(const std::string& text, const std::string& caption, int flags)> handler);
void ShowMessage(const std::string& text, const std::string& caption, int flags = 0);

}  // namespace PXHost
