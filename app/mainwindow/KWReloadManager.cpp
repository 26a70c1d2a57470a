/*
 * Keeps the reopen list in memory and mirrors it in a settings key. The constructor reads File_0
 * to File_9, skipping missing, empty and repeated paths. Add moves a path to the front. Save
 * writes the list in order and deletes the numbered values past its end, so a shorter list leaves
 * no stale values.
 */
#include "KWReloadManager.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include <algorithm>

#include "Registry.h"

namespace {

std::string ValueName(size_t i) { return "File_" + std::to_string(i); }

}  // namespace

KWReloadManager::KWReloadManager(std::string keyPath_) : keyPath(std::move(keyPath_))
{
    auto key = RegistryKey::Open(keyPath, false);
    if (!key) return;
    for (size_t i = 0; i < kMaxEntries; ++i) {
        auto text = key->ReadString(ValueName(i));
        if (!text || text->empty()) continue;
        if (std::find(entries.begin(), entries.end(), *text) == entries.end()) entries.push_back(*text);
    }
}

KWReloadManager::~KWReloadManager() { Save(); }

void KWReloadManager::Save() const
{
    auto key = RegistryKey::Open(keyPath, true);
    if (!key) return;
    for (size_t i = 0; i < entries.size(); ++i) key->WriteString(ValueName(i), entries[i]);
    for (size_t i = entries.size(); i < kMaxEntries; ++i) key->DeleteValue(ValueName(i));
    key->Flush();
}

void KWReloadManager::Add(const std::string& path)
{
    if (path.empty()) return;
    auto it = std::find(entries.begin(), entries.end(), path);
    if (it != entries.end()) entries.erase(it);
    // Trims to nine before inserting, so the list stays at ten at most. A path already present was
    // erased above, so moving it up never drops another entry.
    if (entries.size() > kMaxEntries - 1) entries.resize(kMaxEntries - 1);
    entries.insert(entries.begin(), path);
}

void KWReloadManager::BuildMenu(QMenu* menu, const std::function<void(const std::string& path)>& click) const
{
    menu->clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString path = QString::fromStdString(entries[i]);
        // "&" in a path would become an accelerator: shown doubled, it stays a character.
        QString shown = path;
        shown.replace('&', "&&");
        // Numbering starts at 0, so the first entry reads "&0 path" and its digit is the
        // accelerator.
        QAction* item = menu->addAction(QString("&%1 %2").arg(i).arg(shown));
        item->setData(path);
        // The path and `click` are captured by value, so the handler does not depend on `entries`
        // or the caller's function later.
        QObject::connect(item, &QAction::triggered, menu, [click, p = entries[i]] {
            if (click) click(p);
        });
    }
    menu->setEnabled(!entries.empty());
    menu->menuAction()->setEnabled(!entries.empty());
}
