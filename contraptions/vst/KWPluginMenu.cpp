#include "KWPluginMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

#include "PXHostServices.h"
#include "VSTContraptionMaker.h"
#include "VSTPluginScan.h"

namespace {

// A caption as the menu shows it: an "&" in a name is a character, not an accelerator.
QString Shown(const std::string& caption)
{
    QString shown = QString::fromStdString(caption);
    shown.replace('&', "&&");
    return shown;
}

// Adds the `count` entries from `first` on, captioned `captions`, to `menu` with `add`: as they
// are when at most `room` of them, else in alphabetical groups (VSTMenuGroups), each a submenu of
// at most kVSTMenuMaximum entries (groups of groups when needed). Every menu built here is
// filled before it is shown, so no menu lays itself out again per added entry.
void AddRun(QMenu* menu, const std::vector<std::string>& captions, size_t first, size_t count, size_t room,
            const std::function<void(QMenu*, size_t)>& add)
{
    if (count <= room) {
        for (size_t i = first; i < first + count; ++i) add(menu, i);
        return;
    }
    const size_t groups = std::clamp<size_t>((count + kVSTMenuMaximum - 1) / kVSTMenuMaximum, 2, std::max<size_t>(room, 2));
    for (const VSTMenuGroup& group : VSTMenuGroups(captions, first, count, groups))
        AddRun(menu->addMenu(Shown(group.caption)), captions, group.first, group.count, kVSTMenuMaximum, add);
}

void ShowPluginMessage(const std::string& text, const std::string& caption, int flags)
{
    const auto icon = (flags & 0x30) == 0x30 ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace

void KWFillPluginMenu(QMenu* menu, const VSTPluginMenu& from, const std::function<void(QAction* item)>& click)
{
    // The folders first, then the plug-ins, each in its order. A level with more entries than
    // fit shows its plug-ins in groups, and its folders too when they would take more than half.
    const size_t folders = from.submenus.size();
    const size_t plugins = from.items.size();
    const bool fits = folders + plugins <= kVSTMenuMaximum;
    const size_t folderRoom = fits ? folders : std::min(folders, kVSTMenuMaximum / 2);
    const size_t pluginRoom = fits ? plugins : kVSTMenuMaximum - folderRoom;

    std::vector<std::string> captions;
    captions.reserve(std::max(folders, plugins));
    for (const VSTPluginMenu& sub : from.submenus) captions.push_back(sub.caption);
    AddRun(menu, captions, 0, folders, folderRoom, [&](QMenu* into, size_t i) {
        KWFillPluginMenu(into->addMenu(Shown(from.submenus[i].caption)), from.submenus[i], click);
    });

    captions.clear();
    for (const VSTPluginMenu::Item& item : from.items) captions.push_back(item.caption);
    AddRun(menu, captions, 0, plugins, pluginRoom, [&](QMenu* into, size_t i) {
        QAction* action = into->addAction(Shown(from.items[i].caption));
        action->setData(from.items[i].maker->GetIndex());
        QObject::connect(action, &QAction::triggered, action, [action, click] {
            if (click) click(action);
        });
    });
}

bool KWBuildPluginMenu(QMenu* menu, const std::function<void(QAction* item)>& click)
{
    static VSTPluginMenu scanned;
    static const bool found = [] {
        PXHost::SetMessageHandler(ShowPluginMessage);
        return BuildPluginMenu(scanned);
    }();
    if (found) KWFillPluginMenu(menu, scanned, click);
    return found;
}
