/*
 * Answers the document's questions for the main window. Every message box and file dialog is modal
 * with the window as parent, and returns only after the user answers. The open and save dialogs
 * start in GetDocumentDirectory() and remember the chosen file's folder with SetDocumentDirectory.
 * The open dialog also passes the path to SoundfilePaths. Chosen paths are returned in the file
 * system's 8-bit encoding.
 */
#include "BraskDocDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "PXRememberedDirectories.h"
#include "SoundfilePaths.h"

namespace {

constexpr const char* kCaption = "Tessivox";
constexpr const char* kDocumentFilter = "Tessivox document (*.pxh)";
constexpr const char* kSuffix = "pxh";

// QFile::encodeName gives the local file-name encoding, so non-ASCII names survive the trip
// through std::string.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

BraskDocDialogs::BraskDocDialogs(QWidget* mainWindow) : window(mainWindow) {}

// The QPointer becomes null if the window has already deleted the form as its child, and deleting
// null does nothing.
BraskDocDialogs::~BraskDocDialogs() { delete unknownContraptions.data(); }

// True only for Yes; `cancel` is true only for Cancel, so No returns false with `cancel` false.
bool BraskDocDialogs::QuerySaveChanges(bool& cancel)
{
    QMessageBox box(QMessageBox::Warning, kCaption, kQuerySaveText,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    cancel = answer == QMessageBox::Cancel;
    return answer == QMessageBox::Yes;
}

bool BraskDocDialogs::ConfirmRevert()
{
    QMessageBox box(QMessageBox::Warning, kCaption, kConfirmRevertText, QMessageBox::Yes | QMessageBox::No, window);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> BraskDocDialogs::GetOpenFileName()
{
    QFileDialog dialog(window, "Open", GetDocumentDirectory());
    dialog.setOption(QFileDialog::DontUseNativeDialog, !nativeFileDialogs);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({kDocumentFilter, "All files (*)"});
    dialog.setDefaultSuffix(kSuffix);
    FitFileDialog(dialog);
    // A cancelled dialog or an empty selection returns nullopt and leaves the remembered folder
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
    WaitForMouseUp();
    SetDocumentDirectory(name);
    // Sound files beside the chosen document are found while it is read.
    SoundfilePaths::SetDocumentDirectory(LocalPath(name));
    return LocalPath(name);
}

std::optional<std::string> BraskDocDialogs::GetSaveFileName(const std::string& currentPath)
{
    QFileDialog dialog(window, "Save", GetDocumentDirectory());
    dialog.setOption(QFileDialog::DontUseNativeDialog, !nativeFileDialogs);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kDocumentFilter, "All documents (*)"});
    dialog.setDefaultSuffix(kSuffix);
    // An empty path (an untitled document) leaves only the start folder; otherwise the current
    // file is preselected.
    if (!currentPath.empty()) dialog.selectFile(QFile::decodeName(currentPath.c_str()));
    FitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
    WaitForMouseUp();
    SetDocumentDirectory(name);
    return LocalPath(name);
}

void BraskDocDialogs::ShowMessage(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, window);
    box.exec();
}

void BraskDocDialogs::ReportUnknownContraptions(const std::vector<std::string>& typeNames)
{
    // Made on the first report and reused for later ones.
    if (!unknownContraptions) unknownContraptions = new TUnknownContraptionsForm(window);
    unknownContraptions->Execute(typeNames);
}
