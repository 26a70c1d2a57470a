/*
 * Tests a key and value store kept as a text file under XDG_CONFIG_HOME. The fixture's SetUp
 * points that variable at a fresh temporary folder, so every test starts with no file. Keys are
 * opened by a path whose parts are separated by / or \, optionally led by the full root, with a
 * flag that decides whether a missing key is created. Values are typed as integer, string or
 * binary, and reading one as the wrong type gives nothing. Keys and values can be listed and
 * deleted. Malformed hand-edited entries are refused one value at a time while the rest still
 * read.
 */
#include <gtest/gtest.h>

#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Registry.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder must exist before the variable names it.
        ASSERT_TRUE(dir.isValid());
        // The 1 overwrites any value already in the environment, so the user's own configuration
        // file is never read or written.
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    }
    TempDir dir;
};

TEST_F(RegistryTest, FileLivesUnderXdgConfigHome)
{
    // The path is the config home followed by a fixed folder and file name.
    EXPECT_EQ(RegistryKey::FilePath(), dir.path() + "/Vellomark/Tessivox-0.8.conf");
}

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile)
{
    {
        auto key = RegistryKey::Open("WaveStream", true);
        ASSERT_TRUE(key);
        key->WriteInteger("OutDevice0", 3);
        key->WriteInteger("Negative", -7);
        // The string mixes UTF-8, '=', quotes, ';', '/' and backslashes, characters a text format
        // might take as syntax.
        key->WriteString("Name", "Caf\xC3\xA9 = \"x\"; path/with\\slashes");
        const double offset = -12.5;
        // The eight bytes of a double are stored and then copied back with memcpy, so they must
        // return unchanged.
        key->WriteBinary("SyncOffset", &offset, sizeof offset);
        key->WriteString("Empty", "");
    }
    auto key = RegistryKey::Open("\\Software\\Vellomark\\Tessivox\\0.8\\WaveStream", false);
    ASSERT_TRUE(key) << "the full root in front of a path is accepted";
    EXPECT_EQ(key->ReadInteger("OutDevice0"), 3);
    EXPECT_EQ(key->ReadInteger("Negative"), -7);
    EXPECT_EQ(key->ReadString("Name"), "Caf\xC3\xA9 = \"x\"; path/with\\slashes");
    EXPECT_EQ(key->ReadString("Empty"), "");
    const auto bin = key->ReadBinary("SyncOffset");
    ASSERT_TRUE(bin);
    ASSERT_EQ(bin->size(), sizeof(double));
    double back = 0;
    std::memcpy(&back, bin->data(), sizeof back);
    EXPECT_EQ(back, -12.5);

    EXPECT_EQ(key->GetValueType("OutDevice0"), RegistryKey::ValueType::Integer);
    EXPECT_EQ(key->GetValueType("Name"), RegistryKey::ValueType::String);
    EXPECT_EQ(key->GetValueType("SyncOffset"), RegistryKey::ValueType::Binary);
    EXPECT_EQ(key->GetValueType("Missing"), RegistryKey::ValueType::None);

    // Reading a value as another type, or a missing one, gives nothing.
    EXPECT_FALSE(key->ReadInteger("Name"));
    // An integer value read as a string gives nothing, in the same way a string read as an integer
    // does.
    EXPECT_FALSE(key->ReadString("OutDevice0"));
    EXPECT_FALSE(key->ReadBinary("Missing"));
}

TEST_F(RegistryTest, KeysExistEvenWhenEmpty)
{
    EXPECT_FALSE(RegistryKey::KeyExists("Don't Request Initial Help"));
    EXPECT_FALSE(RegistryKey::Open("Don't Request Initial Help", false));
    // Opening with true creates the key even though nothing is written to it.
    ASSERT_TRUE(RegistryKey::Open("Don't Request Initial Help", true));
    EXPECT_TRUE(RegistryKey::KeyExists("Don't Request Initial Help"));
    EXPECT_TRUE(RegistryKey::Open("Don't Request Initial Help", false)->GetValueNames().empty());
}

TEST_F(RegistryTest, ListAndDelete)
{
    {
        auto tb = RegistryKey::Open("Toolbars/StandardToolbar", true);
        tb->WriteString("Rev", "2");
        RegistryKey::Open("Toolbars\\TransportToolbar", true)->WriteString("Visible", "1");
        auto sf = RegistryKey::Open("SFPaths", true);
        sf->WriteString("Path_0", "/a");
        sf->WriteString("Path_1", "/b");
    }
    EXPECT_TRUE(RegistryKey::KeyExists("Toolbars"));
    auto toolbars = RegistryKey::Open("Toolbars", false);
    ASSERT_TRUE(toolbars);
    auto names = toolbars->GetKeyNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"StandardToolbar", "TransportToolbar"}));
    // Toolbars holds child keys but no values of its own.
    EXPECT_TRUE(toolbars->GetValueNames().empty());

    auto sf = RegistryKey::Open("SFPaths", false);
    auto values = sf->GetValueNames();
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"Path_0", "Path_1"}));
    EXPECT_TRUE(sf->ValueExists("Path_1"));
    EXPECT_TRUE(sf->DeleteValue("Path_1"));
    // The second delete returns false because the value is already gone.
    EXPECT_FALSE(sf->DeleteValue("Path_1"));
    EXPECT_FALSE(sf->ValueExists("Path_1"));
    EXPECT_TRUE(sf->Flush());

    // Deleting a key removes its subkeys, while the sibling SFPaths stays.
    EXPECT_TRUE(RegistryKey::DeleteKey("Toolbars"));
    EXPECT_FALSE(RegistryKey::KeyExists("Toolbars"));
    EXPECT_FALSE(RegistryKey::KeyExists("Toolbars/StandardToolbar"));
    EXPECT_FALSE(RegistryKey::DeleteKey("Toolbars"));
    EXPECT_TRUE(RegistryKey::KeyExists("SFPaths"));
}

TEST_F(RegistryTest, HandEditedOrBrokenValuesAreRefusedNotFatal)
{
    const std::string path = RegistryKey::FilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The hand-written file holds a dword with trailing letters, an untyped value, bad hex, and
    // 99999999999, which exceeds 4294967295, the largest 32-bit unsigned value.
    std::ofstream(path) << "[WaveStream]\nOutDevice0=dword:12abc\nPlain=hello\nBlob=hex:zz\nHuge=dword:99999999999\n";
    auto key = RegistryKey::Open("WaveStream", false);
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->ReadInteger("OutDevice0"));
    // A value with no type prefix reads as a string.
    EXPECT_EQ(key->ReadString("Plain"), "hello");
    EXPECT_FALSE(key->ReadBinary("Blob"));
    // The oversized number is refused rather than cut down to fit.
    EXPECT_FALSE(key->ReadInteger("Huge"));
}

}  // namespace
