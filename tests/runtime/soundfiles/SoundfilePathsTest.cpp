/*
 * Tests the global SoundfilePaths state: the search list, the executable directory and the
 * document directory. It checks how the search list is stored under the "SFPaths" settings key as
 * Path_0, Path_1 and so on. It also checks how MakeRelative shortens a full path to a name and how
 * Resolve turns a name back into an existing file. The fixture points XDG_CONFIG_HOME at a fresh
 * directory and clears all three directories before each test, so no test sees another's settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Registry.h"
#include "SoundfilePaths.h"
#include "WaveTestFiles.h"

using namespace wavetest;

namespace {

class SoundfilePathsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Path("config"));
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        SoundfilePaths::SetSearchPaths({});
        SoundfilePaths::SetExecutableDirectory("");
        SoundfilePaths::SetDocumentDirectory("");
    }
    void TearDown() override
    {
        SoundfilePaths::SetSearchPaths({});
        SoundfilePaths::SetExecutableDirectory("");
        TempDirTest::TearDown();
    }
    // Creates a one-byte file at the relative path, making any missing parent directories first.
    void Touch(const std::string& relative)
    {
        const std::filesystem::path p = Path(relative);
        std::filesystem::create_directories(p.parent_path());
        WriteBytes(p.string(), {1});
    }
};

TEST_F(SoundfilePathsTest, SettingsHoldExactlyTheList)
{
    {
        auto key = RegistryKey::Open("SFPaths", true);
        ASSERT_TRUE(key);
        key->WriteString("Path_0", "/samples/");
        key->WriteString("Path_1", "C:\\Old\\Loops\\");
        // Path_2 is absent, so Load stops after Path_1 and never reads Path_3. Backslashes in a
        // stored path come back as forward slashes.
        key->WriteString("Path_3", "/after/a/gap/");
    }
    SoundfilePaths::Load();
    EXPECT_EQ(SoundfilePaths::GetSearchPaths(), (std::vector<std::string>{"/samples/", "C:/Old/Loops/"}));
    // Load also fills in the executable directory, always ending in '/'.
    EXPECT_FALSE(SoundfilePaths::GetExecutableDirectory().empty());
    EXPECT_EQ(SoundfilePaths::GetExecutableDirectory().back(), '/');

    SoundfilePaths::Save();
    auto key = RegistryKey::Open("SFPaths", false);
    ASSERT_TRUE(key);
    // Save writes only the current list and removes any Path_N index past its end.
    EXPECT_FALSE(key->ValueExists("Path_3")) << "saving leaves no stale value behind the list";
    key.reset();

    SoundfilePaths::SetSearchPaths({"/only/"});
    SoundfilePaths::Save();
    key = RegistryKey::Open("SFPaths", false);
    EXPECT_EQ(key->ReadString("Path_0"), "/only/");
    EXPECT_FALSE(key->ValueExists("Path_1"));

    // With the key gone, Load yields an empty list rather than keeping the old one.
    RegistryKey::DeleteKey("SFPaths");
    SoundfilePaths::Load();
    EXPECT_TRUE(SoundfilePaths::GetSearchPaths().empty());
}

TEST_F(SoundfilePathsTest, NamesAreMadeRelativeToWholeDirectories)
{
    SoundfilePaths::SetSearchPaths({"/data/Samples/", "/data/loops"});
    SoundfilePaths::SetExecutableDirectory("/opt/tessivox/");
    const std::pair<const char*, const char*> cases[] = {
        {"/data/Samples/kick.wav", "kick.wav"},
        {"/data/Samples/drums/a.wav", "drums/a.wav"},
        {"/data/samples/kick.wav", "/data/samples/kick.wav"},  // paths are case-sensitive here
        {"/data/Samples/", "/data/Samples/"},                  // the directory itself stays
        {"/data/SamplesExtra/kick.wav", "/data/SamplesExtra/kick.wav"},
        {"/data/loops/beat.wav", "beat.wav"},                  // a directory without its "/"
        {"/data/loopsies/beat.wav", "/data/loopsies/beat.wav"},
        {"/opt/tessivox/drums/a.wav", "drums/a.wav"},
        {"\\data\\Samples\\snare.wav", "snare.wav"},
        {"", ""},
    };
    // A search directory only matches at a whole path component: "/data/loops" shortens
    // "/data/loops/beat.wav" but not "/data/loopsies/beat.wav". Paths that match no directory come
    // back unchanged. The executable directory is tried after the search list, and backslashes are
    // read as separators.
    for (const auto& [path, relative] : cases) EXPECT_EQ(SoundfilePaths::MakeRelative(path), relative) << path;

    // An empty search path holds every path and stops the search there.
    SoundfilePaths::SetSearchPaths({"", "/data/Samples/"});
    EXPECT_EQ(SoundfilePaths::MakeRelative("/data/Samples/kick.wav"), "/data/Samples/kick.wav");
}

TEST_F(SoundfilePathsTest, NamesResolveInSearchOrder)
{
    Touch("first/both.wav");
    Touch("second/both.wav");
    Touch("second/only.wav");
    Touch("exe/drums/a.wav");
    SoundfilePaths::SetSearchPaths({Path("first/"), Path("second")});
    SoundfilePaths::SetExecutableDirectory(Path("exe/"));

    // The first search directory that holds the name wins. A name found nowhere, and an absolute
    // path, come back unchanged.
    EXPECT_EQ(SoundfilePaths::Resolve("both.wav"), Path("first/both.wav"));
    EXPECT_EQ(SoundfilePaths::Resolve("only.wav"), Path("second/only.wav"));
    EXPECT_EQ(SoundfilePaths::Resolve("drums\\a.wav"), Path("exe/drums/a.wav"));
    // MakeRelative followed by Resolve must return the original path.
    EXPECT_EQ(SoundfilePaths::Resolve(SoundfilePaths::MakeRelative(Path("exe/drums/a.wav"))), Path("exe/drums/a.wav"));
    EXPECT_EQ(SoundfilePaths::Resolve("nowhere.wav"), "nowhere.wav");
    EXPECT_EQ(SoundfilePaths::Resolve(Path("second/both.wav")), Path("second/both.wav"));
    EXPECT_EQ(SoundfilePaths::Resolve(""), "");
    EXPECT_TRUE(SoundfilePaths::Exists("only.wav"));
    EXPECT_FALSE(SoundfilePaths::Exists("nowhere.wav"));
    EXPECT_FALSE(SoundfilePaths::Exists(""));
    EXPECT_FALSE(SoundfilePaths::Exists("drums")) << "a directory is not a sound file";

    // The document's directory, once set, comes first.
    Touch("doc/both.wav");
    // The directory part of the document's path is used, here "doc/", and it is searched before
    // the list for both Resolve and MakeRelative.
    SoundfilePaths::SetDocumentDirectory(Path("doc/song.pxh"));
    EXPECT_EQ(SoundfilePaths::Resolve("both.wav"), Path("doc/both.wav"));
    EXPECT_EQ(SoundfilePaths::MakeRelative(Path("doc/both.wav")), "both.wav");
}

}  // namespace
