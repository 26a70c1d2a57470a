#pragma once

#include <functional>

class QAction;
class QMenu;

// The main window's plug-in scan (installed with SetPluginMenuScan): scans the plug-in folders
// once per process and fills `menu` from the result (subfolders first, then plug-ins, each
// sorted), every item carrying its maker's index as data and `click` as its handler. Later calls
// rebuild the menu from the first scan. Also installs the plug-in host's message boxes. True when
// any plug-in was found. UI thread.
bool KWBuildPluginMenu(QMenu* menu, const std::function<void(QAction* item)>& click);
