// The progress window of a job that ends at once, before the window system has even reported the
// window on the screen: once it went, the window below has the keys, in the program as on the X
// server. The program's focus keeper installed, real keys (XTest), with and without openbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "PXFocusKeeper.h"
#include "TProgressForm.h"
#include "TestWindowManager.h"
#include "XTestInput.h"

#include <X11/keysym.h>

namespace {

class ProgressWindowOnXvfb : public testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(manager.Start(GetParam(), problem)) << problem;
    }
    void TearDown() override { manager.Stop(); }

    TestWindowManager manager;
};

TEST_P(ProgressWindowOnXvfb, TheWindowBelowHasTheKeysAfterAShortJob)
{
    XTestInput input;
    ASSERT_TRUE(input.IsOpen());
    PXFocusKeeper keeper;
    qApp->installEventFilter(&keeper);
    QWidget below;
    below.setWindowTitle(QStringLiteral("Below"));
    below.resize(400, 300);
    int saves = 0;
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &below);
    QObject::connect(save, &QShortcut::activated, [&] { ++saves; });
    below.show();
    below.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&below));

    TProgressForm progress(&below);
    for (int job = 1; job <= 5; ++job) {
        SCOPED_TRACE(testing::Message() << "job " << job);
        progress.Start();
        progress.SetProgress(1.0f);
        progress.Finish();
        // What the window system still has to report about the progress window arrives meanwhile.
        QTest::qWait(500);
        EXPECT_EQ(QGuiApplication::focusWindow(), below.windowHandle()) << "the program's focus window";
        EXPECT_EQ(QApplication::activeWindow(), &below);
        input.Key(XK_Control_L, true);
        input.KeyClick(XK_s);
        input.Key(XK_Control_L, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return saves == job; }, 5000)) << "Ctrl+S reached the window below";
        saves = job;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ProgressWindowOnXvfb,
                         testing::Values(WindowManager::Absent, WindowManager::Openbox),
                         [](const auto& info) { return WindowManagerName(info.param); });

}  // namespace
