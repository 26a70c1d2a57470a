/*
 * Opens help pages through the KW help helpers and turns a failure into a message box. SetHelpFile
 * must run before a contraption's Help can reach ShowHelpContext.
 */
#include "PXHelpFile.h"

#include <QApplication>
#include <QMessageBox>

#include "KWHelp.h"
#include "KWProcesses.h"
#include "PXHostServices.h"

namespace {

void Show(const std::string& path, QWidget* parent)
{
    // Opened shows nothing more; the two failures each show their own message, and the page path
    // is named when no viewer exists.
    switch (KWShowHelpPage(path)) {
    case KWHelpResult::Opened:
        break;
    case KWHelpResult::NotInstalled:
        QMessageBox::information(parent, "Tessivox", "Help is not installed.");
        break;
    case KWHelpResult::NoViewer:
        QMessageBox::information(parent, "Tessivox",
                                 QString("No program was found to show the help page %1.\n\n"
                                         "Install xdg-utils and a web browser to read the help.")
                                     .arg(QString::fromStdString(path)));
        break;
    }
}

}  // namespace

void SetHelpFile()
{
    KWSetHelpDirectory(KWExecutableDirectory() + "/help");
    // The runtime gives only a context number, so the active window is used as the message box's
    // parent. It may be null.
    PXHost::SetHelpHandler([](int context) { ShowHelpContext(context, QApplication::activeWindow()); });
}

void ShowHelpContents(QWidget* parent) { Show(KWHelpContentsPath(), parent); }

void ShowHelpContext(int context, QWidget* parent) { Show(KWHelpPagePath(context), parent); }
