// A keyboard user never has to click to get the keys back: after each dialog closed, the next
// shortcut acts at once, with and without a window manager. The real program, fresh settings,
// 1600 x 1000; after the dialogs the keys are sent with the pointer kept away from every window.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

// Out of every window, so that no key reaches one just for lying under the pointer.
constexpr QPoint kNowhere{1595, 995};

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

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, KeysAfterDialogs, testing::Bool(), WindowManagerCaseName());

}  // namespace
