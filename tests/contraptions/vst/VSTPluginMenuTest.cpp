// The "VST Plugins" submenu as the New menu shows it: the scan's order, long levels in
// alphabetical groups that a single column holds.
#include <QAction>
#include <QMenu>

#include <elf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KWPluginMenu.h"
#include "VSTLibraryExports.h"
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

// A group is named by its first and last names, whole where the two fit; where they do not, by
// beginnings in whole words that tell them from each other and from the names next to the group: no
// word cut short, no separator left hanging at the end.
TEST(VSTPluginMenuGroupsTest, GroupsAreNamedByTheirWholeFirstAndLastNamesWhereTheyFit)
{
    const std::vector<std::string> dpf = {"3BandEQ-vst",      "amsynth_vst", "Kars-vst",   "MaBitcrush-vst",
                                          "MaPitchshift-vst", "MVerb-vst",   "Nekobi-vst", "ZynReverb"};
    const std::vector<std::string> zam = {"3BandEQ-vst", "ZamComp-vst", "ZamCompX2-vst", "ZamEQ2-vst"};
    const std::vector<std::string> lsp = {"art-delay-mono",         "comp-delay-mono", "graph-equalizer-x16-mono",
                                          "graph-equalizer-x16-ms", "mb-expander-lr",  "sc-gate-ms"};
    // The ends of the five groups of Debian's LSP folder (135 plug-ins), once captioned "art –
    // graph-equalizer-x16-lr", "mb-expander-stereo – phase", "profiler – sc-mb-compressor-ms" and
    // "sc-mb-compressor-stereo – trigger".
    const std::vector<std::string> lspEnds = {
        "art-delay-mono",     "graph-equalizer-x16-lr", "graph-equalizer-x16-mono", "mb-expander-ms",
        "mb-expander-stereo", "phase-detector",         "profiler-mono",            "sc-mb-compressor-ms",
        "sc-mb-compressor-stereo", "trigger-stereo"};
    // Names too long to stand whole side by side.
    const std::vector<std::string> longNames = {"graph-equalizer-x32-ms",      "graph-equalizer-x32-stereo",
                                                "para-equalizer-x32-stereo",   "sc-mb-dyna-processor-stereo",
                                                "sc-mb-expander-lr",           "very-long-plugin-name-one-two-three",
                                                "very-long-plugin-name-one-two-four"};
    const std::vector<std::string> words = {"alpha-beta-gamma-delta-epsilon", "zeta-eta-theta-iota-kappa-lambda"};
    const std::vector<std::string> prefixes = {"compressor", "compressor-mono", "delay", "delay-stereo"};
    struct Case {
        const char* what;
        const std::vector<std::string>& names;
        size_t first, count, groups;
        std::vector<std::string> captions;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"whole names", dpf, 0, 8, 2, {"3BandEQ-vst \u2013 MaBitcrush-vst", "MaPitchshift-vst \u2013 ZynReverb"}, {4, 4}},
        {"a run inside a longer list", dpf, 2, 4, 2,
         {"Kars-vst \u2013 MaBitcrush-vst", "MaPitchshift-vst \u2013 MVerb-vst"}, {2, 2}},
        {"names that share their beginnings", zam, 0, 4, 2,
         {"3BandEQ-vst \u2013 ZamComp-vst", "ZamCompX2-vst \u2013 ZamEQ2-vst"}, {2, 2}},
        {"long shared beginnings", lsp, 0, 6, 2,
         {"art-delay-mono \u2013 graph-equalizer-x16-mono", "graph-equalizer-x16-ms \u2013 sc-gate-ms"}, {3, 3}},
        {"the groups of Debian's LSP folder", lspEnds, 0, 10, 5,
         {"art-delay-mono \u2013 graph-equalizer-x16-lr", "graph-equalizer-x16-mono \u2013 mb-expander-ms",
          "mb-expander-stereo \u2013 phase-detector", "profiler-mono \u2013 sc-mb-compressor-ms",
          "sc-mb-compressor-stereo \u2013 trigger-stereo"},
         {2, 2, 2, 2, 2}},
        {"too long: the end beside a neighbour keeps the words that tell them apart", longNames, 1, 3, 1,
         {"graph-equalizer-x32-stereo \u2013 sc-mb-dyna"}, {3}},
        {"too long: the shorter end lengthened first", words, 0, 2, 1,
         {"alpha-beta-gamma-delta \u2013 zeta-eta-theta-iota"}, {2}},
        {"too long even as the words that tell them apart", longNames, 5, 2, 1,
         {"very-long-plugin-name-one-two-three \u2013 very-long-plugin-name-one-two-four"}, {2}},
        {"a name that ends where the other goes on", prefixes, 0, 4, 2,
         {"compressor \u2013 compressor-mono", "delay \u2013 delay-stereo"}, {2, 2}},
        {"one entry a group shows its name once", dpf, 0, 2, 5, {"3BandEQ-vst", "amsynth_vst"}, {1, 1}},
        {"nothing beyond the end", dpf, 8, 3, 2, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> captions;
        std::vector<size_t> sizes;
        size_t next = k.first;
        for (const VSTMenuGroup& g : VSTMenuGroups(k.names, k.first, k.count, k.groups)) {
            EXPECT_EQ(g.first, next);
            next += g.count;
            captions.push_back(g.caption);
            sizes.push_back(g.count);
        }
        EXPECT_EQ(captions, k.captions);
        EXPECT_EQ(sizes, k.sizes);
    }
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
    EXPECT_EQ(menu.actions()[0]->text(), QString("P000 \u2013 P019"));
    EXPECT_EQ(menu.actions()[1]->text(), QString("P020 \u2013 P039"));
    QAction* item = menu.actions()[1]->menu()->actions()[5];
    EXPECT_EQ(item->text(), "P025");
    EXPECT_EQ(item->data().toInt(), scanned.items[25].maker->GetIndex());
    item->trigger();
    EXPECT_EQ(clicked, item);
}

// Which libraries are plug-ins, told from their symbol tables without loading them.
TEST(VSTLibraryExportsTest, EntryPointsAreReadFromTheSymbolTable)
{
    namespace fs = std::filesystem;
    const std::string folder = Plugins().folder.path();
    // Damaged copies of the fake plug-in: cut short, with its section table moved off its end, and
    // with its symbol table's place, size or names off the file.
    fs::copy_file(FAKE_VST_LIBRARY, folder + "/cut.bin", fs::copy_options::overwrite_existing);
    fs::resize_file(folder + "/cut.bin", 2000);
    fs::copy_file(FAKE_VST_LIBRARY, folder + "/moved.bin", fs::copy_options::overwrite_existing);
    {
        std::fstream f(folder + "/moved.bin", std::ios::in | std::ios::out | std::ios::binary);
        const uint64_t far = 1ull << 40;
        f.seekp(0x28);  // the 64-bit header's section table offset
        f.write(reinterpret_cast<const char*>(&far), sizeof far);
    }
    // Copies whose dynamic symbol table's section header is damaged by `damage`.
    const auto damagedSymbols = [&](const char* name, auto damage) {
        const std::string path = folder + "/" + name;
        fs::copy_file(FAKE_VST_LIBRARY, path, fs::copy_options::overwrite_existing);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        Elf64_Ehdr header;
        f.read(reinterpret_cast<char*>(&header), sizeof header);
        for (int k = 0; k < header.e_shnum; ++k) {
            Elf64_Shdr section;
            const auto at = static_cast<std::streamoff>(header.e_shoff + k * sizeof section);
            f.seekg(at);
            f.read(reinterpret_cast<char*>(&section), sizeof section);
            if (section.sh_type != SHT_DYNSYM) continue;
            damage(section);
            f.seekp(at);
            f.write(reinterpret_cast<const char*>(&section), sizeof section);
        }
        return path;
    };
    const std::string symbolsAway = damagedSymbols("symbols-away.bin", [](Elf64_Shdr& s) { s.sh_offset = ~0ull - 8; });
    const std::string symbolsLong = damagedSymbols("symbols-long.bin", [](Elf64_Shdr& s) { s.sh_size = 32u << 20; });
    const std::string namesLost = damagedSymbols("names-lost.bin", [](Elf64_Shdr& s) { s.sh_link = 60000; });
    struct Case {
        std::string library;
        VSTEntryPointCheck expected;
        bool needsInstalled;
    };
    const Case cases[] = {
        {FAKE_VST_LIBRARY, VSTEntryPointCheck::Found, false},
        {FAKE_CORE_LIBRARY, VSTEntryPointCheck::Missing, false},
        {folder + "/x.so", VSTEntryPointCheck::Unknown, false},  // text
        {folder + "/cut.bin", VSTEntryPointCheck::Unknown, false},
        {folder + "/moved.bin", VSTEntryPointCheck::Unknown, false},
        {folder + "/none.so", VSTEntryPointCheck::Unknown, false},
        {symbolsAway, VSTEntryPointCheck::Unknown, false},
        {symbolsLong, VSTEntryPointCheck::Unknown, false},
        {namesLost, VSTEntryPointCheck::Unknown, false},
        {"/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so", VSTEntryPointCheck::Missing, true},
        {"/usr/lib/vst/lsp-plugins/compressor-mono.so", VSTEntryPointCheck::Found, true},  // VSTPluginMain
        {"/usr/lib/vst/ProM.vst/ProM.so", VSTEntryPointCheck::Found, true},                // "main" only
    };
    for (const Case& k : cases) {
        if (k.needsInstalled && !fs::exists(k.library)) continue;
        EXPECT_EQ(VSTCheckEntryPoint(k.library), k.expected) << k.library;
    }
}

// The scan leaves out the library without an entry point, and keeps what only loading can judge.
TEST(VSTPluginMenuTest, LibrariesWithoutAnEntryPointAreNotListed)
{
    std::vector<std::string> items;
    for (const auto& item : Plugins().menu.items) items.push_back(item.caption);
    EXPECT_EQ(std::count(items.begin(), items.end(), "FakeCore"), 0);
    EXPECT_EQ(PXContraptionFactory::Instance().FindMaker("FakeCore"), nullptr);
    EXPECT_EQ(std::count(items.begin(), items.end(), "FakeVST"), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), "x"), 1);
}

// The plug-ins of the test run (the fake ones and the Debian ones linked beside them):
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
