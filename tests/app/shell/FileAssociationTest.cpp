/*
 * Checks the registration of the document file type for freedesktop desktops. DesktopExecArgument
 * quotes the program path for the Exec key. RegisterDocumentFileType writes a desktop entry and a
 * shared-mime-info package under XDG_DATA_HOME and returns both paths. PrivateDataHome points that
 * variable at a temporary folder for each test, so the written files land there. The last test
 * runs desktop-file-validate on the entry when that tool is installed.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PXFileAssociation.h"
#include "TempDir.h"

namespace {

// Binary mode, so the later comparison of a rewritten entry is byte for byte.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points XDG_DATA_HOME at a private folder for one test.
struct PrivateDataHome {
    TempDir folder;
    // The value XDG_DATA_HOME had before the test, which the destructor writes back.
    std::string old;
    PrivateDataHome()
    {
        if (const char* v = std::getenv("XDG_DATA_HOME")) old = v;
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    }
    ~PrivateDataHome() { setenv("XDG_DATA_HOME", old.c_str(), 1); }
};

}  // namespace

TEST(FileAssociation, ExecArgumentsAreQuotedByTheDesktopEntryRules)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/tessivox", "/usr/bin/tessivox"},
        {"/opt/My Apps/tessivox", "\"/opt/My Apps/tessivox\""},
        {"/opt/a$b/tessivox", "\"/opt/a\\\\$b/tessivox\""},
        {"/opt/say \"hi\"/t", "\"/opt/say \\\\\"hi\\\\\"/t\""},
        {"/opt/back\\slash/t", "\"/opt/back\\\\\\\\slash/t\""},
        {"/opt/100%/t", "/opt/100%%/t"},
        {"/opt/it's/t", "\"/opt/it's/t\""},
        {"/opt/`x`/t", "\"/opt/\\\\`x\\\\`/t\""},
    };
    for (const auto& [argument, expected] : cases) EXPECT_EQ(DesktopExecArgument(argument), expected) << argument;
}

TEST(FileAssociation, WritesTheDesktopEntryAndTheMimeType)
{
    PrivateDataHome home;
    const std::string exe = home.folder.path() + "/My Programs/tessivox";
    // The program sits under a folder with a blank, so Exec must carry the quoted form, followed
    // by the %f field for one file.
    const PXFileAssociationFiles files = RegisterDocumentFileType(exe, "/opt/icons/tessivox.png");
    EXPECT_EQ(files.desktopEntry, home.folder.path() + "/applications/tessivox.desktop");
    EXPECT_EQ(files.mimeType, home.folder.path() + "/mime/packages/tessivox.xml");

    const std::string entry = ReadFile(files.desktopEntry);
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"" + exe + "\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-tessivox-document;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=/opt/icons/tessivox.png\n"), std::string::npos);
    const std::string mime = ReadFile(files.mimeType);
    EXPECT_NE(mime.find("<mime-type type=\"application/x-tessivox-document\">"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Tessivox Document</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.pxh\"/>"), std::string::npos);

    // Every start writes the files again as they should be.
    std::ofstream(files.desktopEntry) << "damaged";
    // Writing "damaged" first and then registering again must give back the exact bytes, so
    // registration does not leave an existing file alone.
    RegisterDocumentFileType(exe, "/opt/icons/tessivox.png");
    EXPECT_EQ(ReadFile(files.desktopEntry), entry);
    // No temporary file of the atomic writes is left beside them. The cache updaters run on their own and
    // may be writing their cache (and its temporary file) right now: only our own names count.
    for (const char* folder : {"/applications", "/mime/packages"})
        for (const auto& e : std::filesystem::directory_iterator(home.folder.path() + folder))
            EXPECT_FALSE(e.path().filename().string().starts_with(".tessivox.")) << e.path();
}

TEST(FileAssociation, DesktopEntryPassesTheValidator)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // A missing tool skips the test instead of failing it.
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    PrivateDataHome home;
    // The second path puts a blank, a dollar and double quotes into one name, so the validator
    // sees every kind of escape. The icon is left empty in this test.
    for (const std::string& exe : {std::string("/usr/bin/tessivox"), home.folder.path() + "/with blanks/and $ and \"q\"/tessivox"}) {
        const auto files = RegisterDocumentFileType(exe, "");
        QProcess process;
        process.start(validator, {QString::fromStdString(files.desktopEntry)});
        // The test waits up to 20 seconds, and a failure prints both output streams of the
        // validator.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << exe << "\n" << process.readAllStandardOutput().toStdString()
                                         << process.readAllStandardError().toStdString();
    }
}
