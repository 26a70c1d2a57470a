// A keyboard user never has to click to get the keys back: after each dialog closed by a key, the
// next shortcut acts at once, with and without a window manager. The real program, fresh settings,
// 1600 x 1000, driven by keys only (the pointer kept away from every window).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "ProgramSession.h"

namespace {

struct Step {
    unsigned long key;
    std::vector<std::string> modifiers;
    const char* title;  // the dialog the key opens; Escape closes it
};

class KeysAfterDialogs : public testing::TestWithParam<bool> {};

TEST_P(KeysAfterDialogs, EveryShortcutActsWithoutAClick)
{
    ProgramOptions options;
    options.windowManager = GetParam();
    ProgramSession session(options);
    ASSERT_TRUE(session.Started()) << session.Problem();
    ASSERT_TRUE(session.WaitForMainWindow()) << session.Output();
    ASSERT_TRUE(session.DismissWelcome()) << session.Describe();
    // Out of every window, so that no key reaches one just for lying under the pointer.
    session.Move({1595, 995});
    // As after every dialog below: the main window shows it has the keys before the first one.
    const auto mainHasKeys = [&] {
        const auto main = session.MainWindow();
        return main && session.FocusedTitle() == main->title;
    };
    ASSERT_TRUE(ProgramSession::WaitUntil(mainHasKeys)) << "after the welcome" << session.Describe();

    const std::vector<Step> steps = {
        {XK_F4, {}, "Settings"},
        {XK_F4, {}, "Settings"},
        {XK_F3, {}, "Parameter Modulation"},
        {XK_F4, {}, "Settings"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        session.Key(step.key, step.modifiers);
        ASSERT_TRUE(session.WaitForWindow(step.title, std::chrono::milliseconds(10000)))
            << "step " << i << ": the shortcut opened \"" << step.title << "\"" << session.Describe();
        ASSERT_TRUE(session.WaitForFocus(step.title)) << session.Describe();
        session.Key(XK_Escape);
        ASSERT_TRUE(session.WaitForWindowGone(step.title)) << session.Describe();
        // The main window has the keys again.
        ASSERT_TRUE(ProgramSession::WaitUntil(mainHasKeys)) << "step " << i << session.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, KeysAfterDialogs, testing::Bool(), WindowManagerCaseName());

}  // namespace
