#pragma once

#include <string>

// The desktop's association of ".pxh" documents with this program, rewritten at every start: an
// XDG desktop entry ("applications/tessivox.desktop") and a shared-mime-info type
// ("mime/packages/tessivox.xml", type "application/x-tessivox-document", "Tessivox Document") under
// $XDG_DATA_HOME (~/.local/share when unset). Only those two files are written, each atomically;
// when one changed, the desktop's cache updaters run (without a shell) if they are installed.
// Failures are silent: the program runs the same without the association. UI thread.

struct PXFileAssociationFiles {
    std::string desktopEntry;  // full paths
    std::string mimeType;
};

// Writes both files for the executable at `executablePath`; `iconPath` may be empty.
PXFileAssociationFiles RegisterDocumentFileType(const std::string& executablePath, const std::string& iconPath);

// The texts themselves.
std::string DesktopEntryText(const std::string& executablePath, const std::string& iconPath);
std::string MimeTypeText();

// One argument of a desktop entry's Exec key, quoted by the desktop-entry rules (reserved
// characters inside double quotes, '"', '`', '$' and '\' escaped there, "%" doubled), and then
// escaped as a string value ('\' doubled, control characters as "\n", "\t", "\r").
std::string DesktopExecArgument(const std::string& argument);
// A string value of a desktop entry (escapes as above).
std::string DesktopStringValue(const std::string& text);

// $XDG_DATA_HOME, or ~/.local/share.
std::string XdgDataHome();
