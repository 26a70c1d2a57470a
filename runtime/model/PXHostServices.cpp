/*
 * Holds the services the application installs in file-scope state; each call forwards to the
 * handler installed last, or does nothing when none is. The clipboard pointer always points at
 * something: a null install falls back to an empty clipboard whose text is nullopt and which drops
 * writes.
 */
#include "PXHostServices.h"

namespace {

class EmptyClipboard : public PXClipboard {
public:
    std::optional<std::string> GetText() override { return std::nullopt; }
    void SetText(const std::string&) override {}
};

EmptyClipboard emptyClipboard;
// Starts at the empty clipboard, so Clipboard() can dereference without a null check before the
// shell installs one.
PXClipboard* clipboard = &emptyClipboard;
std::function<void()> modifiedHandler;
std::function<void(int)> helpHandler;
std::function<void(const std::string&, const std::string&, int)> messageHandler;

}  // namespace

namespace PXHost {

void SetClipboard(PXClipboard* c) { clipboard = c ? c : &emptyClipboard; }
PXClipboard& Clipboard() { return *clipboard; }

void SetDocumentModifiedHandler(std::function<void()> handler) { modifiedHandler = std::move(handler); }
void MarkDocumentModified()
{
    // A mark made before any handler is set is dropped.
    if (modifiedHandler) modifiedHandler();
}

void SetHelpHandler(std::function<void(int)> handler) { helpHandler = std::move(handler); }
void ShowHelpContext(int context)
{
    if (helpHandler) helpHandler(context);
}

void SetMessageHandler(std::function<void(const std::string&, const std::string&, int)> handler)
{
    messageHandler = std::move(handler);
}
void ShowMessage(const std::string& text, const std::string& caption, int flags)
{
    if (messageHandler) messageHandler(text, caption, flags);
}

}  // namespace PXHost
