#pragma once

#include <functional>

class PXDocument;
class QAction;
class QMenu;

// The New submenu of the patcher's popup: the six standard category submenus ("Input / Output",
// "Signal Generators", "Effects", "Filters", "Mixers", "Busses"), then every other category in the
// order its first maker is met; one item per registered maker, captioned with its type name, its
// maker index as the item's data. A maker without a category is listed directly under New. Last,
// "VST Plugins" when the plug-in scan found any. UI thread.
void BuildNewMenu(QMenu* newMenu, const PXDocument& document, const std::function<void(QAction* item)>& click);

// The plug-in scan: fills `menu` with one item per plug-in maker (data: maker index, handler
// `click`) and says whether it found any. Installed by the plug-in host; none by default.
using PXPluginMenuScan = bool (*)(QMenu* menu, const std::function<void(QAction* item)>& click);
void SetPluginMenuScan(PXPluginMenuScan scan);
