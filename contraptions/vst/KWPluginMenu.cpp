#include "KWPluginMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>

#include "PXHostServices.h"
#include "VSTContraptionMaker.h"
#include "VSTPluginScan.h"

namespace {

void Fill(QMenu* menu, const VSTPluginMenu& from, const std::function<void(QAction*)>& click)
{
    for (const VSTPluginMenu& sub : from.submenus) Fill(menu->addMenu(QString::fromStdString(sub.caption)), sub, click);
    for (const VSTPluginMenu::Item& item : from.items) {
        QAction* action = menu->addAction(QString::fromStdString(item.caption));
        action->setData(item.maker->GetIndex());
        QObject::connect(action, &QAction::triggered, action, [action, click] {
            if (click) click(action);
        });
    }
}

void ShowPluginMessage(const std::string& text, const std::string& caption, int flags)
{
    const auto icon = (flags & 0x30) == 0x30 ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace

bool KWBuildPluginMenu(QMenu* menu, const std::function<void(QAction* item)>& click)
{
    static VSTPluginMenu scanned;
    static const bool found = [] {
        PXHost::SetMessageHandler(ShowPluginMessage);
        return BuildPluginMenu(scanned);
    }();
    if (found) Fill(menu, scanned, click);
    return found;
}
