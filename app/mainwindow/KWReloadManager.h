#pragma once

#include <functional>
#include <string>
#include <vector>

class QMenu;

// The recently closed documents behind File > Reopen: at most ten paths, newest first, without
// duplicates. Read from its settings key ("File_0" .. "File_9") when made, written back when
// destroyed. UI thread.
class KWReloadManager {
public:
    static constexpr size_t kMaxEntries = 10;

    // `keyPath`: the settings key, such as "Closed Files". Missing values are skipped.
    explicit KWReloadManager(std::string keyPath);
    KWReloadManager(const KWReloadManager&) = delete;
    KWReloadManager& operator=(const KWReloadManager&) = delete;
    // Writes the list and deletes the values numbered from its length up to 9.
    ~KWReloadManager();

    // Puts `path` at the top; an empty path is ignored.
    void Add(const std::string& path);
    // Replaces the menu's items with one per entry, "&<i> <path>", the entry's path as the item's
    // data, `click` as its handler; the menu is enabled only when the list is not empty.
    void BuildMenu(QMenu* menu, const std::function<void(const std::string& path)>& click) const;

    const std::vector<std::string>& Entries() const noexcept { return entries; }
    void Save() const;

private:
    std::string keyPath;
    std::vector<std::string> entries;  // newest first
};
