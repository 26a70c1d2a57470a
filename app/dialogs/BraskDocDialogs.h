#pragma once

#include <QPointer>

#include "PXDocumentDialogs.h"
#include "TUnknownContraptionsForm.h"

class QWidget;

// The document's questions as the main window asks them: message boxes, the open and save file
// dialogs (starting in the remembered document folder), and the unknown-contraptions report.
// UI thread.
class BraskDocDialogs final : public PXDocumentDialogs {
public:
    explicit BraskDocDialogs(QWidget* mainWindow);
    ~BraskDocDialogs() override;

    bool QuerySaveChanges(bool& cancel) override;
    bool ConfirmRevert() override;
    std::optional<std::string> GetOpenFileName() override;
    std::optional<std::string> GetSaveFileName(const std::string& currentPath) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ReportUnknownContraptions(const std::vector<std::string>& typeNames) override;

    // The desktop's own file dialogs (default), or Qt's (tests, desktops without a portal).
    void SetUseNativeFileDialogs(bool use) noexcept { nativeFileDialogs = use; }

    static constexpr const char* kQuerySaveText =
        "The current document has been modified.\n\nDo you want to save the changes?";
    static constexpr const char* kConfirmRevertText =
        "Reverting the document will discard all changes since the last save operation\n\n"
        "Are you sure you want to revert?";

private:
    QWidget* window;  // the main window, parent of every dialog
    bool nativeFileDialogs = true;
    QPointer<TUnknownContraptionsForm> unknownContraptions;  // made on first use, a child of the window
};
