// The "VST Plugins" submenu as the New menu shows it: the scan's order, long levels in
// alphabetical groups that a single column holds.
#include <QAction>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

#include "KWPluginMenu.h"
#include "VSTTestSupport.h"

namespace {

using namespace vsttest;

// Every plug-in item under `menu`, depth first, as a user meets them going down the menu; checks
// on the way that no menu holds more than `maximum` entries.
void Walk(QMenu* menu, std::vector<std::string>& items, std::vector<std::string>& folders, size_t maximum)
{
    EXPECT_LE(static_cast<size_t>(menu->actions().size()), maximum) << menu->title().toStdString();
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            folders.push_back(a->text().toStdString());
            Walk(a->menu(), items, folders, maximum);
        } else {
            items.push_back(a->text().toStdString());
        }
    }
}

// A scan's result made up: `folders` empty folders holding one plug-in each, then `plugins`
// plug-ins, captions from `names`.
VSTPluginMenu MadeUp(const std::vector<std::string>& folderNames, const std::vector<std::string>& pluginNames)
{
    static VSTContraptionMaker maker("MenuTestMaker", "/nowhere/MenuTestMaker.so");
    VSTPluginMenu menu;
    menu.caption = "VST Plugins";
    for (const std::string& f : folderNames) {
        VSTPluginMenu sub;
        sub.caption = f;
        sub.items.push_back({f + "-inside", &maker});
        menu.submenus.push_back(sub);
    }
    for (const std::string& p : pluginNames) menu.items.push_back({p, &maker});
    return menu;
}

std::vector<std::string> Names(const char* stem, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%03d", stem, i);
        names.push_back(text);
    }
    return names;
}

TEST(VSTPluginMenuGroupsTest, CaptionsTellTheGroupsApart)
{
    const std::vector<std::string> captions = {"3BandEQ-vst", "amsynth_vst", "Kars-vst",    "MaBitcrush-vst",
                                               "MaPitchshift-vst", "MVerb-vst", "Nekobi-vst", "ZynReverb"};
    const auto two = VSTMenuGroups(captions, 0, captions.size(), 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].first, 0u);
    EXPECT_EQ(two[0].count, 4u);
    EXPECT_EQ(two[0].caption, "3 \u2013 MaB");
    EXPECT_EQ(two[1].first, 4u);
    EXPECT_EQ(two[1].count, 4u);
    EXPECT_EQ(two[1].caption, "MaP \u2013 Z");

    // Within one run of a longer list, the captions beyond the run count as neighbours.
    const auto inner = VSTMenuGroups(captions, 2, 4, 2);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].caption, "K \u2013 MaB");
    EXPECT_EQ(inner[1].caption, "MaP \u2013 MV");

    // A run of one entry shows its beginning once; more groups than entries give one per entry.
    const auto each = VSTMenuGroups({"alpha", "beta"}, 0, 2, 5);
    ASSERT_EQ(each.size(), 2u);
    EXPECT_EQ(each[0].caption, "a");
    EXPECT_EQ(each[1].caption, "b");
    EXPECT_TRUE(VSTMenuGroups(captions, 8, 3, 2).empty());
}

TEST(VSTPluginMenuTest, LongLevelsAreGroupedAndKeepTheirOrder)
{
    struct Case {
        const char* what;
        int folders;
        int plugins;
        int topEntries;  // what the level shows
    };
    const Case cases[] = {
        {"fits", 3, 27, 30},
        {"one more than fits", 3, 28, 5},   // 3 folders, 2 groups of 14
        {"the Debian set", 3, 44, 5},       // 3 folders, 2 groups of 22
        {"a large folder", 0, 136, 5},      // 5 groups of 27 or 28
        {"many folders", 40, 10, 12},       // 2 groups of 20 folders, 10 plug-ins
        {"a thousand plug-ins", 2, 1000, 30},  // 28 groups, each in groups again
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const VSTPluginMenu scanned = MadeUp(Names("Folder", k.folders), Names("Plugin", k.plugins));
        QMenu menu;
        int clicked = -1;
        KWFillPluginMenu(&menu, scanned, [&](QAction* a) { clicked = a->data().toInt(); });
        EXPECT_EQ(menu.actions().size(), k.topEntries);
        std::vector<std::string> items, folders;
        Walk(&menu, items, folders, kVSTMenuMaximum);

        // The plug-in items in the scan's order: folders' first, then the level's own.
        std::vector<std::string> expected;
        for (const auto& f : scanned.submenus) expected.push_back(f.items[0].caption);
        for (const auto& p : scanned.items) expected.push_back(p.caption);
        EXPECT_EQ(items, expected);
        for (const auto& f : scanned.submenus)
            EXPECT_NE(std::find(folders.begin(), folders.end(), f.caption), folders.end()) << f.caption;
    }
}

TEST(VSTPluginMenuTest, GroupedItemsCarryTheirMakerAndClick)
{
    const VSTPluginMenu scanned = MadeUp({}, Names("P", 40));
    QMenu menu;
    QAction* clicked = nullptr;
    KWFillPluginMenu(&menu, scanned, [&](QAction* a) { clicked = a; });
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QString("P00 \u2013 P01"));
    EXPECT_EQ(menu.actions()[1]->text(), QString("P02 \u2013 P03"));
    QAction* item = menu.actions()[1]->menu()->actions()[5];
    EXPECT_EQ(item->text(), "P025");
    EXPECT_EQ(item->data().toInt(), scanned.items[25].maker->GetIndex());
    item->trigger();
    EXPECT_EQ(clicked, item);
}

// The plug-ins of this machine (the fake ones, and whatever plug-in packages are installed):
// every menu level of one column.
TEST(VSTPluginMenuTest, ScannedPluginsFitMenusOfOneColumn)
{
    QMenu menu;
    KWFillPluginMenu(&menu, Plugins().menu, {});
    std::vector<std::string> items, folders;
    Walk(&menu, items, folders, kVSTMenuMaximum);
    EXPECT_NE(std::find(items.begin(), items.end(), "FakeVST"), items.end());
    size_t scanned = 0;
    const std::function<void(const VSTPluginMenu&)> count = [&](const VSTPluginMenu& m) {
        scanned += m.items.size();
        for (const auto& sub : m.submenus) count(sub);
    };
    count(Plugins().menu);
    EXPECT_EQ(items.size(), scanned);
}

}  // namespace
