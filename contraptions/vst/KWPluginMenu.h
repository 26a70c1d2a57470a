#pragma once

#include <functional>

class QAction;
class QMenu;
struct VSTPluginMenu;

// The main window's plug-in scan (installed with SetPluginMenuScan): scans the plug-in folders
// once per process and fills `menu` from the result (subfolders first, then plug-ins, each
// sorted), every item carrying its maker's index as data and `click` as its handler. Later calls
// rebuild the menu from the first scan. Also installs the plug-in host's message boxes. True when
// any plug-in was found. UI thread.
// Fills `menu` from a scan's result: each level lists its folders, then its plug-ins, each
// sorted; a level with more than kVSTMenuMaximum entries shows them in alphabetical groups of at
// most that many, so that every item is reached in menus of one column. Items carry their
// maker's index as data and `click` as their handler. UI thread.
void KWFillPluginMenu(QMenu* menu, const VSTPluginMenu& from, const std::function<void(QAction* item)>& click);

bool KWBuildPluginMenu(QMenu* menu, const std::function<void(QAction* item)>& click);
