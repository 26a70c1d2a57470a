#pragma once

#include <functional>
#include <string>

// The help pages: short HTML pages in a folder beside the executable, one per context number
// ("<folder>/<number>.html") and the contents ("<folder>/index.html"), shown by the desktop's
// browser. UI thread.

enum class KWHelpResult {
    Opened,        // handed to the viewer
    NotInstalled,  // the page does not exist
    NoViewer,      // the page exists, but nothing could show it
};

// The help folder; by default "help" beside the executable.
void KWSetHelpDirectory(const std::string& directory);
std::string KWGetHelpDirectory();

std::string KWHelpPagePath(int context);
std::string KWHelpContentsPath();

// Shows a page when it exists.
KWHelpResult KWShowHelpPage(const std::string& path);

// What shows a page: by default the desktop's opener (xdg-open) with the page's file URL.
// Tests put their own here; an empty function restores the default.
using KWHelpViewer = std::function<bool(const std::string& path)>;
void KWSetHelpViewer(KWHelpViewer viewer);
