// The program started with fresh settings on a 1600 x 1000 screen, with and without a window manager:
// the welcome dialog comes and goes by the keyboard, the menu bar takes a click, and closing the
// main window ends the program cleanly.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>

#include "ProgramSession.h"

namespace {

class FreshStart : public testing::TestWithParam<bool> {};

// The File menu's title: the first one at the left of the menu bar, at the top of the client area.
constexpr QPoint kFileMenuTitle{18, 10};

TEST_P(FreshStart, WelcomesTakesInputAndEndsWhenClosed)
{
    ProgramOptions options;
    options.windowManager = GetParam();
    ProgramSession session(options);
    ASSERT_TRUE(session.Started()) << session.Problem();
    const auto main = session.WaitForMainWindow();
    ASSERT_TRUE(main) << session.Output() << session.Describe();
    EXPECT_EQ(main->title, "Untitled - Tessivox");
    ASSERT_TRUE(session.DismissWelcome()) << "the welcome dialog came and went";

    const size_t before = session.Popups().size();
    session.ClickIn(*main, kFileMenuTitle);
    EXPECT_TRUE(ProgramSession::WaitUntil([&] { return session.Popups().size() > before; }))
        << "the File menu opened";
    session.SaveScreen(GetParam() ? "fresh-start-file-menu-openbox" : "fresh-start-file-menu");
    session.Key(XK_Escape);
    EXPECT_TRUE(ProgramSession::WaitUntil([&] { return session.Popups().size() == before; })) << "and closed";

    session.Close(*main);
    const auto status = session.WaitForExit();
    ASSERT_TRUE(status) << "the program ends when its window is closed";
    EXPECT_EQ(*status, 0) << session.Output();
    EXPECT_TRUE(std::filesystem::exists(session.SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, FreshStart, testing::Bool(), WindowManagerCaseName());

}  // namespace
