/*
 * Builds help page paths from a folder that can be set, or "help" beside the executable by
 * default, and shows a page through a replaceable viewer or else the desktop opener with the
 * page's file URL.
 */
#include "KWHelp.h"

#include <QString>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "KWProcesses.h"

namespace {

std::string helpDirectory;  // empty: beside the executable
KWHelpViewer viewer;

bool OpenWithDesktop(const std::string& path)
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
    return KWStartDetached("xdg-open", {url.toStdString()});
}

}  // namespace

void KWSetHelpDirectory(const std::string& directory) { helpDirectory = directory; }

std::string KWGetHelpDirectory()
{
    return helpDirectory.empty() ? KWExecutableDirectory() + "/help" : helpDirectory;
}

std::string KWHelpPagePath(int context) { return KWGetHelpDirectory() + "/" + std::to_string(context) + ".html"; }

std::string KWHelpContentsPath() { return KWGetHelpDirectory() + "/index.html"; }

KWHelpResult KWShowHelpPage(const std::string& path)
{
    std::error_code error;
    // The error_code overload keeps a filesystem failure from throwing, so such a failure is
    // reported as a missing page.
    if (!std::filesystem::is_regular_file(path, error)) return KWHelpResult::NotInstalled;
    // An empty viewer function selects the xdg-open fallback.
    const bool shown = viewer ? viewer(path) : OpenWithDesktop(path);
    return shown ? KWHelpResult::Opened : KWHelpResult::NoViewer;
}

void KWSetHelpViewer(KWHelpViewer v) { viewer = std::move(v); }
