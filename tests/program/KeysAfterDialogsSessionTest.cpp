// A keyboard user never has to click to get the keys back: after each dialog closed, the next
// shortcut acts at once, with and without a window manager. The real program, fresh settings,
// 1600 x 1000; after the dialogs the keys are sent with the pointer kept away from every window.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramDocuments.h"
#include "ProgramSession.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

// Out of every window, so that no key reaches one just for lying under the pointer.
constexpr QPoint kNowhere{1595, 995};
// The song's TestGen node in the main window's client area (the patcher pane 300 pixels wide).
constexpr QPoint kTestGenNode{76, 101};

struct Step {
    unsigned long key;
    std::vector<std::string> modifiers;
    const char* title;  // the dialog the key opens; Escape closes it
};

class KeysAfterDialogs : public testing::TestWithParam<bool> {
protected:
    // The program started with `options` (and the window manager of the case).
    bool Start(ProgramOptions options)
    {
        options.windowManager = GetParam();
        session = std::make_unique<ProgramSession>(options);
        EXPECT_TRUE(session->Started()) << session->Problem();
        if (!session->Started()) return false;
        EXPECT_TRUE(session->WaitForMainWindow()) << session->Output();
        return !testing::Test::HasFailure();
    }

    // The main window shows it has the keys, as a user sees before typing.
    bool MainHasKeys()
    {
        const auto main = session->MainWindow();
        return main && session->FocusedTitle() == main->title;
    }
    bool WaitUntilMainHasKeys() { return ProgramSession::WaitUntil([&] { return MainHasKeys(); }); }

    // Each step's key opens its dialog, and Escape closes it again; the main window then has the
    // keys again.
    void ExpectShortcutsAct(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            session->Key(step.key, step.modifiers);
            ASSERT_TRUE(session->WaitForWindow(step.title, 10s))
                << "step " << i << ": the shortcut opened \"" << step.title << "\"" << session->Describe();
            ASSERT_TRUE(session->WaitForFocus(step.title)) << session->Describe();
            session->Key(XK_Escape);
            ASSERT_TRUE(session->WaitForWindowGone(step.title)) << session->Describe();
            ASSERT_TRUE(WaitUntilMainHasKeys()) << "step " << i << session->Describe();
        }
    }

    std::unique_ptr<ProgramSession> session;
};

TEST_P(KeysAfterDialogs, EveryShortcutActsWithoutAClick)
{
    ASSERT_TRUE(Start({}));
    ASSERT_TRUE(session->DismissWelcome()) << session->Describe();
    session->Move(kNowhere);
    ASSERT_TRUE(WaitUntilMainHasKeys()) << "after the welcome" << session->Describe();
    ExpectShortcutsAct({
        {XK_F4, {}, "Settings"},
        {XK_F4, {}, "Settings"},
        {XK_F3, {}, "Parameter Modulation"},
        {XK_F4, {}, "Settings"},
    });
}

// The welcome of a first start answered Yes on a machine with no program to show the help page: the
// message that says so is answered OK, and the keys act at once.
TEST_P(KeysAfterDialogs, ShortcutsActAfterTheWelcomesHelpMessage)
{
    // No program on the path to open a page with, whatever the machine has.
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    std::filesystem::create_directories(folder.path() + "/bin");
    ProgramOptions options;
    options.environment = {"PATH=" + folder.path() + "/bin", "BROWSER="};
    ASSERT_TRUE(Start(options));

    const auto welcome = session->WaitForSteadyWindow("Welcome to Tessivox");
    ASSERT_TRUE(welcome) << session->Describe();
    // Its text sends the focus to the buttons; Alt+Y is "&Yes".
    session->ClickIn(*welcome, {8, 8});
    ASSERT_TRUE(session->WaitForFocus(welcome->title)) << session->Describe();
    session->Move(kNowhere);
    session->Key(XK_y, {"alt"});
    const auto message = session->WaitForSteadyWindow("Tessivox");
    ASSERT_TRUE(message) << "the message that no program shows the help" << session->Describe() << session->Output();
    session->Key(XK_Return);
    ASSERT_TRUE(session->WaitForWindowGone("Tessivox")) << session->Describe();
    ASSERT_TRUE(session->WaitForWindowGone(welcome->title)) << session->Describe();

    EXPECT_TRUE(WaitUntilMainHasKeys()) << "after the message" << session->Describe();
    ExpectShortcutsAct({
        {XK_F4, {}, "Settings"},
        {XK_o, {"ctrl"}, "Open"},
    });
}

// After each of several exports in one run, the keys act before any click: Ctrl+S saves the change
// made before the export, and Alt+F opens the File menu.
TEST_P(KeysAfterDialogs, KeysActAfterEveryExport)
{
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string document = folder.path() + "/song.pxh";
    WriteDocument(document);
    ProgramOptions options;
    options.arguments = {document};
    ASSERT_TRUE(Start(options));
    ASSERT_TRUE(session->WaitForWindow("song - Tessivox")) << session->Describe();
    ASSERT_TRUE(session->DismissWelcome()) << session->Describe();

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << "export " << round + 1);
        // A change: the TestGen node dragged 40 pixels to the right, or back.
        const auto main = session->MainWindow();
        ASSERT_TRUE(main) << session->Describe();
        const QPoint node = main->geometry.topLeft() + kTestGenNode + QPoint(round % 2 ? 40 : 0, 0);
        const QPoint step(round % 2 ? -4 : 4, 0);
        session->Press(node);
        for (int i = 1; i <= 10; ++i) session->Move(node + i * step);
        session->Release(node + 10 * step);
        ASSERT_TRUE(session->WaitForPointerFree()) << "the drag reached the program";
        session->Move(kNowhere);
        ASSERT_TRUE(WaitUntilMainHasKeys()) << session->Describe();
        const std::string saved = ReadFile(document);

        // Ctrl+E, Return on the default button Export, the file's path typed into the save dialog.
        session->Key(XK_e, {"ctrl"});
        ASSERT_TRUE(session->WaitForSteadyWindow("Export as Wave File...")) << "Ctrl+E opened it" << session->Describe();
        session->Key(XK_Return);
        const std::string wave = folder.path() + "/take-" + std::to_string(round + 1) + ".wav";
        ASSERT_TRUE(session->ChooseFile("Save Pattern as...", wave)) << session->Describe();
        session->Move(kNowhere);
        // The export's windows go (its progress window may show a moment after the save dialog went),
        // and the main window has the keys.
        auto aloneSince = std::chrono::steady_clock::now();
        ASSERT_TRUE(ProgramSession::WaitUntil(
            [&] {
                if (session->Windows().size() != 1 || !MainHasKeys()) aloneSince = std::chrono::steady_clock::now();
                return std::chrono::steady_clock::now() - aloneSince > 1s;
            },
            60s))
            << session->Describe();
        ASSERT_TRUE(std::filesystem::exists(wave)) << "the export was written";
        // The user looks at the main window before typing.
        std::this_thread::sleep_for(1s);

        session->Key(XK_s, {"ctrl"});
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return ReadFile(document) != saved; }, 10s))
            << "Ctrl+S saved the change made before the export" << session->Describe();
        const size_t popups = session->Popups().size();
        session->Key(XK_f, {"alt"});
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->Popups().size() > popups; }, 10s))
            << "Alt+F opened the File menu" << session->Describe();
        session->Key(XK_Escape);
        ASSERT_TRUE(ProgramSession::WaitUntil([&] { return session->Popups().size() == popups; }, 10s))
            << "Escape closed it" << session->Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, KeysAfterDialogs, testing::Bool(), WindowManagerCaseName());

}  // namespace
