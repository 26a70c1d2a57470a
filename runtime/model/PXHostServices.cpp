#include "PXHostServices.h"

namespace {

class EmptyClipboard : public PXClipboard {
public:
    std::optional<std::string> GetText() override { return std::nullopt; }
    void SetText(const std::string&) override {}
};

EmptyClipboard emptyClipboard;
PXClipboard* clipboard = &emptyClipboard;
std::function<void()> modifiedHandler;
std::function<void(int)> helpHandler;

}  // namespace

namespace PXHost {

void SetClipboard(PXClipboard* c) { clipboard = c ? c : &emptyClipboard; }
PXClipboard& Clipboard() { return *clipboard; }

void SetDocumentModifiedHandler(std::function<void()> handler) { modifiedHandler = std::move(handler); }
void MarkDocumentModified()
{
    if (modifiedHandler) modifiedHandler();
}

void SetHelpHandler(std::function<void(int)> handler) { helpHandler = std::move(handler); }
void ShowHelpContext(int context)
{
    if (helpHandler) helpHandler(context);
}

}  // namespace PXHost
