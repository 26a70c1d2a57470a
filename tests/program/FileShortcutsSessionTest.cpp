// Ctrl+S and Ctrl+E in the real program, after the File menu was last opened in the other state:
// each shortcut does what the menu, opened now, would offer, and nothing when that item is greyed.
// Ctrl+S is seen on the disk (the document file rewritten or left alone), Ctrl+E by the export
// dialog's window appearing.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

constexpr QPoint kFileMenuTitle{18, 10};  // the first title of the menu bar
constexpr QPoint kEditMenuTitle{56, 10};  // the second
constexpr const char* kExportTitle = "Export as Wave File...";
constexpr const char* kSoundOutLine = "\tSoundOut\tSoundOut\t";  // the contraption's line in the document

// The file as the disk has it: its inode and modification time change when it is written again.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {info.st_ino, info.st_mtim};
}

class FileShortcuts : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        document = folder.path() + "/first-patch.pxh";
        std::filesystem::copy_file(TESSIVOX_EXAMPLE_DOCUMENT, document);
    }

    // The program started with fresh settings, the welcome dialog answered.
    void Start(std::vector<std::string> arguments)
    {
        ProgramOptions options;
        options.windowManager = GetParam();
        options.arguments = std::move(arguments);
        session = std::make_unique<ProgramSession>(options);
        ASSERT_TRUE(session->Started()) << session->Problem();
        ASSERT_TRUE(session->WaitForMainWindow()) << session->Output() << session->Describe();
        ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    }

    // The example document named on the command line, as saved.
    void StartWithTheDocument()
    {
        Start({document});
        ASSERT_TRUE(session->WaitForWindow("first-patch - Tessivox")) << session->Describe();
        ASSERT_NE(ReadFile(document).find(kSoundOutLine), std::string::npos);
    }

    ProgramWindow Main()
    {
        auto main = session->MainWindow();
        EXPECT_TRUE(main) << session->Describe();
        return main.value_or(ProgramWindow{});
    }

    // Opens the File menu and closes it again, as a user who only looks.
    void LookAtTheFileMenu(const char* screenshot = nullptr)
    {
        const size_t before = session->Popups().size();
        session->ClickIn(Main(), kFileMenuTitle);
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->Popups().size() > before; })) << "the File menu opened";
        if (screenshot) session->SaveScreen(screenshot);
        session->Key(XK_Escape);
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->Popups().size() == before; })) << "and closed";
    }

    // After a dialog closed: the main window takes input again (its Edit menu opens on a click,
    // which also brings it the keyboard focus where no window manager gives it back). Not the File
    // menu: opening it would set its items' states afresh.
    void UntilTheMainWindowTakesInput()
    {
        const size_t before = session->Popups().size();
        const bool opened = ProgramSession::WaitUntil([&] {
            session->ClickIn(Main(), kEditMenuTitle);
            return ProgramSession::WaitUntil([&] { return session->Popups().size() > before; }, 1000ms);
        });
        ASSERT_TRUE(opened) << "the main window takes input\n" << session->Describe();
        session->Key(XK_Escape);
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->Popups().size() == before; }));
        UntilFocused(Main().title);
    }

    // Keys go where the X server has the keyboard focus: a user types once the window has it.
    void UntilFocused(const std::string& title)
    {
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->FocusedTitle() == title; }))
            << "\"" << title << "\" has the keyboard focus\n"
            << session->Describe();
    }

    // Clicks empty patcher space (right of and below the document's two nodes, above the
    // automation pane), selects everything and deletes it.
    void DeleteThePatch()
    {
        const ProgramWindow main = Main();
        session->ClickIn(main, {150, 270});
        ASSERT_TRUE(session->WaitForPointerFree()) << "the click reached the program";
        UntilFocused(main.title);
        session->Key(XK_a, {"ctrl"});
        session->Key(XK_Delete);
    }

    TempDir folder;
    std::string document;
    std::unique_ptr<ProgramSession> session;
};

TEST_P(FileShortcuts, CtrlSSavesAChangeMadeAfterTheMenuShowedSaveGreyed)
{
    StartWithTheDocument();
    LookAtTheFileMenu(GetParam() ? "file-menu-save-greyed-openbox" : "file-menu-save-greyed");
    DeleteThePatch();
    session->Key(XK_s, {"ctrl"});
    EXPECT_TRUE(ProgramSession::WaitUntil([&] { return ReadFile(document).find(kSoundOutLine) == std::string::npos; }))
        << "Ctrl+S wrote the changed patch\n"
        << session->Describe();
}

TEST_P(FileShortcuts, CtrlSLeavesASavedDocumentAfterTheMenuShowedSaveEnabled)
{
    StartWithTheDocument();
    DeleteThePatch();
    LookAtTheFileMenu();
    session->Key(XK_s, {"ctrl"});
    ASSERT_TRUE(ProgramSession::WaitUntil([&] { return ReadFile(document).find(kSoundOutLine) == std::string::npos; }))
        << "Ctrl+S wrote the changed patch\n"
        << session->Describe();

    // Saved: Save is greyed now, although the menu last showed it enabled. A second Ctrl+S leaves the
    // file alone; the menu opened after it shows that the key was handled before.
    const FileStamp saved = StampOf(document);
    ASSERT_NE(saved.inode, 0u);
    session->Key(XK_s, {"ctrl"});
    LookAtTheFileMenu();
    EXPECT_EQ(StampOf(document), saved) << "Ctrl+S rewrote an unchanged document";
}

TEST_P(FileShortcuts, CtrlEExportsADocumentOpenedAfterTheMenuShowedExportGreyed)
{
    Start({});
    // An empty patch: Export is greyed.
    LookAtTheFileMenu();
    UntilFocused("Untitled - Tessivox");

    // File > Open by its shortcut, the document's path typed into the dialog.
    session->Key(XK_o, {"ctrl"});
    ASSERT_TRUE(session->WaitForWindow("Open")) << session->Describe();
    UntilFocused("Open");
    session->Type(document + "\n");
    ASSERT_TRUE(session->WaitForWindow("first-patch - Tessivox")) << session->Describe();
    UntilTheMainWindowTakesInput();

    session->Key(XK_e, {"ctrl"});
    const auto dialog = session->WaitForWindow(kExportTitle, 10s);
    ASSERT_TRUE(dialog) << "Ctrl+E opened the export dialog\n" << session->Describe();
    session->SaveScreen(GetParam() ? "export-by-shortcut-openbox" : "export-by-shortcut");
    session->Key(XK_Escape);
    ASSERT_TRUE(session->WaitForWindowGone(kExportTitle)) << session->Describe();
    UntilTheMainWindowTakesInput();

    // Without a SoundOut the shortcut does nothing, as the greyed item says: no dialog, and the
    // main window goes on taking input (its File menu opens).
    DeleteThePatch();
    session->Key(XK_e, {"ctrl"});
    LookAtTheFileMenu();
    EXPECT_FALSE(session->FindWindow(kExportTitle)) << session->Describe();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, FileShortcuts, testing::Bool(), WindowManagerCaseName());

}  // namespace
