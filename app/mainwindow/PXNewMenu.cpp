#include "PXNewMenu.h"

#include <QAction>
#include <QMenu>

#include <cstring>

#include "PXDocument.h"
#include "VSTContraptionMaker.h"

namespace {

PXPluginMenuScan pluginScan = nullptr;

const char* const kStandardCategories[] = {"Input / Output", "Signal Generators", "Effects",
                                           "Filters",        "Mixers",            "Busses"};

QMenu* FindSubmenu(QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == caption) return action->menu();
    return nullptr;
}

QAction* AddMakerItem(QMenu* menu, const QString& caption, int index, const std::function<void(QAction*)>& click)
{
    // A caption is a type name: an "&" in it is a character, not an accelerator.
    QString shown = caption;
    shown.replace('&', "&&");
    QAction* item = menu->addAction(shown);
    item->setData(index);
    QObject::connect(item, &QAction::triggered, menu, [item, click] {
        if (click) click(item);
    });
    return item;
}

}  // namespace

void SetPluginMenuScan(PXPluginMenuScan scan) { pluginScan = scan; }

void BuildNewMenu(QMenu* newMenu, const PXDocument& document, const std::function<void(QAction* item)>& click)
{
    for (const char* category : kStandardCategories) newMenu->addMenu(category);
    for (int i = 0; i < document.GetMakerCount(); ++i) {
        const char* typeName = nullptr;
        const char* category = nullptr;
        document.GetMakerInfo(i, typeName, category);
        // Plug-in makers scanned before this menu was built (a second main window of a process)
        // are registered already: they are listed once, by the scan, below.
        if (!typeName || (category && std::strcmp(category, VSTContraptionMaker::kCategory) == 0)) continue;
        QMenu* target = newMenu;
        if (category && *category) {
            const QString caption = QString::fromUtf8(category);
            target = FindSubmenu(newMenu, caption);
            if (!target) target = newMenu->addMenu(caption);
        }
        AddMakerItem(target, QString::fromUtf8(typeName), i, click);
    }
    auto* plugins = new QMenu(VSTContraptionMaker::kCategory, newMenu);
    if (pluginScan && pluginScan(plugins, click))
        newMenu->addMenu(plugins);
    else
        delete plugins;
}
