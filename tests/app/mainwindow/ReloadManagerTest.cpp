/*
 * Tests KWReloadManager, the list of recently closed files kept as values named File_0 to File_9
 * under one registry key. The list holds at most ten entries, newest first. A name added again
 * moves to the top, an empty name is ignored, and no values beyond the list are left stored. SetUp
 * and TearDown delete the key, so each test starts and ends with nothing stored.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "KWReloadManager.h"
#include "Registry.h"

namespace {

// A key used only by these tests.
constexpr const char* kKey = "Closed Files Test";

std::vector<std::string> StoredValueNames()
{
    auto key = RegistryKey::Open(kKey, false);
    // An absent key gives an empty list.
    return key ? key->GetValueNames() : std::vector<std::string>{};
}

class ReloadManager : public testing::Test {
protected:
    void SetUp() override { RegistryKey::DeleteKey(kKey); }
    void TearDown() override { RegistryKey::DeleteKey(kKey); }
};

}  // namespace

TEST_F(ReloadManager, ElevenClosesKeepTheTenNewestAndNoValueAboveNine)
{
    {
        // The manager is scoped so it is gone before the stored value names are checked.
        KWReloadManager recent(kKey);
        // With eleven adds, p0 drops off the end and p10 comes first.
        for (int i = 0; i < 11; ++i) recent.Add("/patches/p" + std::to_string(i) + ".pxh");
        ASSERT_EQ(recent.Entries().size(), 10u);
        EXPECT_EQ(recent.Entries().front(), "/patches/p10.pxh");
        EXPECT_EQ(recent.Entries().back(), "/patches/p1.pxh");
    }
    for (const std::string& name : StoredValueNames()) {
        // Every name is "File_" followed by a number no greater than 9.
        ASSERT_EQ(name.rfind("File_", 0), 0u) << name;
        EXPECT_LE(std::stoi(name.substr(5)), 9) << name;
    }
    // A new manager on the same key reads the same ten entries in the same order.
    KWReloadManager again(kKey);
    ASSERT_EQ(again.Entries().size(), 10u);
    EXPECT_EQ(again.Entries()[0], "/patches/p10.pxh");
    EXPECT_EQ(again.Entries()[9], "/patches/p1.pxh");
}

TEST_F(ReloadManager, AShorterListLeavesNoHigherValuesBehind)
{
    {
        KWReloadManager recent(kKey);
        for (int i = 0; i < 10; ++i) recent.Add("/p" + std::to_string(i));
    }
    {
        auto key = RegistryKey::Open(kKey, true);
        // Only File_0 to File_2 remain stored.
        for (int i = 3; i < 10; ++i) key->DeleteValue("File_" + std::to_string(i));
        key->Flush();
    }
    {
        KWReloadManager recent(kKey);  // reads File_0 .. File_2
        EXPECT_EQ(recent.Entries().size(), 3u);
        // The empty add must not make the list rewrite any higher values.
        recent.Add("");  // ignored
    }
    auto key = RegistryKey::Open(kKey, false);
    ASSERT_TRUE(key);
    for (int i = 3; i < 10; ++i) EXPECT_FALSE(key->ValueExists("File_" + std::to_string(i))) << i;
    // Exactly the three read values remain.
    EXPECT_EQ(key->GetValueNames().size(), 3u);
}

TEST_F(ReloadManager, ReopenedDocumentMovesToTheTopOnce)
{
    KWReloadManager recent(kKey);
    recent.Add("/a.pxh");
    recent.Add("/b.pxh");
    recent.Add("/a.pxh");
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/a.pxh", "/b.pxh"}));
    // A name that differs only in case counts as a different file.
    recent.Add("/A.pxh");  // a different file: names compare case-sensitively
    EXPECT_EQ(recent.Entries().size(), 3u);
}

TEST_F(ReloadManager, MissingValuesAreSkippedAndLaterOnesStillRead)
{
    {
        auto key = RegistryKey::Open(kKey, true);
        key->WriteString("File_0", "/zero.pxh");
        key->WriteString("File_4", "/four.pxh");
        key->WriteString("File_12", "/twelve.pxh");
        key->Flush();
    }
    KWReloadManager recent(kKey);
    // The gap at File_1 to File_3 is skipped, and File_12 lies past File_9, so it is not read.
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/zero.pxh", "/four.pxh"}));
}

TEST_F(ReloadManager, MenuHasOneItemPerEntryAndIsDisabledWhenEmpty)
{
    KWReloadManager recent(kKey);
    QMenu menu;
    recent.BuildMenu(&menu, nullptr);
    // An empty list gives a disabled menu with no items.
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_TRUE(menu.actions().isEmpty());

    recent.Add("/songs/R&B.pxh");
    recent.Add("/songs/first.pxh");
    std::string clicked;
    recent.BuildMenu(&menu, [&](const std::string& path) { clicked = path; });
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.isEnabled());
    // Items run newest first, each with its index as the accelerator.
    EXPECT_EQ(menu.actions()[0]->text(), "&0 /songs/first.pxh");
    // The "&" in the path is doubled in the item text, yet the callback gets the path unchanged.
    EXPECT_EQ(menu.actions()[1]->text(), "&1 /songs/R&&B.pxh");
    menu.actions()[1]->trigger();
    EXPECT_EQ(clicked, "/songs/R&B.pxh");
    // A second BuildMenu replaces the items instead of adding to them.
    recent.BuildMenu(&menu, nullptr);  // rebuilt, not appended
    EXPECT_EQ(menu.actions().size(), 2);
}
