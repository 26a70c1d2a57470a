#pragma once

#include <optional>
#include <string>

// Every question a document puts to the user. The application implements it with its message
// boxes and file dialogs; tests answer with fakes. UI thread.
class KWDocumentDialogs {
public:
    virtual ~KWDocumentDialogs() = default;

    // True: save first. False with `cancel` set: abandon the operation. False otherwise: discard.
    virtual bool QuerySaveChanges(bool& cancel) = 0;
    virtual bool ConfirmRevert() = 0;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<std::string> GetOpenFileName() = 0;
    // `currentPath`: the document's file, empty when untitled (the dialog starts with it).
    virtual std::optional<std::string> GetSaveFileName(const std::string& currentPath) = 0;
    // A message box with an OK button only.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};
