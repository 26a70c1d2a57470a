// The main window as a user first meets it: the program's forms made with fresh settings (no window
// placement, no toolbar places), shown as the program shows them, on a private X server with and
// without a window manager. Nothing is sized or zoomed by the test before it looks: the panes'
// sizes, the automation timeline's zoom and the layout sections a document saved at once are what
// the program made of the screen on its own. A document named on the command line keeps its
// stored patcher width.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "KWNullAudio.h"
#include "KWZoomingScrollBar.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXAutoCreatedForms.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "Registry.h"
#include "TAutomationForm.h"
#include "TDock.h"
#include "TPatternedScrollBox.h"
#include "TWinSplit.h"
#include "TMainForm.h"
#include "TSplashForm.h"
#include "TToolbar.h"
#include "TempDir.h"
#include "TInitialHelpForm.h"
#include "TestWindowManager.h"
#include "XTestInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Button2  // a member of the welcome dialog

namespace {

// A top-level window's place in the X server's stacking order (higher is above), counted among
// the root's children: with a window manager, that of the frame around it. -1 when unknown.
int StackingIndex(WId id)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    const Window root = DefaultRootWindow(display);
    Window window = static_cast<Window>(id);
    // Up to the root's child that holds the window.
    for (int depth = 0; depth < 16; ++depth) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &r, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        window = parent;
    }
    int index = -1;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &r, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == window) index = static_cast<int>(i);
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return index;
}

// What an earlier run left when the user floated the Standard toolbar at (300, 300).
void StoreFloatingStandardToolbar()
{
    auto standard = RegistryKey::Open("Toolbars\\StandardToolbar", true);
    ASSERT_TRUE(standard);
    standard->WriteInteger("Rev", 2);
    standard->WriteInteger("Visible", 1);
    standard->WriteString("DockedTo", "+");
    standard->WriteInteger("FloatLeft", 300);
    standard->WriteInteger("FloatTop", 300);
    standard->Flush();
}

class FirstStartOnXvfb : public testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(manager.Start(GetParam(), problem)) << problem;
        RegistryKey::DeleteKey("Main Window");
        RegistryKey::DeleteKey("Toolbars");
        RegistryKey::Open(kNoInitialHelpKey, true);
        KWNullAudio::ResetHooks();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }

    void TearDown() override
    {
        CloseMainWindowWithoutSaving();
        RegistryKey::DeleteKey("Main Window");
        RegistryKey::DeleteKey("Toolbars");
        manager.Stop();
    }

    // Starts as the program does: the forms made with the command line, the main window shown,
    // then the window system left to place it until its size holds still.
    TMainForm* Start(const std::vector<std::string>& arguments, bool create = true)
    {
        if (create) CreateAutoCreatedForms(arguments);
        MainForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        QSize last;
        int still = 0;
        for (int i = 0; i < 100 && still < 5; ++i) {
            QTest::qWait(50);
            still = MainForm->size() == last ? still + 1 : 0;
            last = MainForm->size();
        }
        return MainForm;
    }

    static std::string Saved()
    {
        std::ostringstream out;
        EXPECT_TRUE(PXDocument::Instance()->WriteTo(out));
        return out.str();
    }

    TestWindowManager manager;
};

TEST_P(FirstStartOnXvfb, PanesHaveTheirDesignSizesAndTheTimelineItsFirstView)
{
    TMainForm* form = Start({});
    ASSERT_GT(form->ContentArea->width(), 400) << "the window has a usable size";
    EXPECT_FALSE(form->Panel2->isHidden());
    EXPECT_FALSE(form->AutomationPanel->isHidden());
    EXPECT_EQ(form->Panel2->width(), 180);
    EXPECT_EQ(form->AutomationPanel->height(), 109);
    EXPECT_EQ(form->ScrollBox->x(), 180 + form->WinSplit1->width());

    // The ruler spans the first 768 ticks whatever width the pane took.
    ASSERT_NE(AutomationForm, nullptr);
    EXPECT_EQ(AutomationForm->HScrollBar->GetPosition(), 0.0);
    EXPECT_EQ(AutomationForm->HScrollBar->GetVisibleRange(), 768.0);

    // A document saved straight away keeps those sizes.
    const std::string text = Saved();
    EXPECT_NE(text.find("splitter:\r\n\t180\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("visual1:\r\n\t180\r\n\t1\r\n\t1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("visual2:\r\n\t109\r\n\t1\r\n"), std::string::npos) << text;

    // For a person to look at: the screen and the saved document, when a folder is named.
    if (const char* dir = getenv("TESSIVOX_FIRST_START_SHOT")) {
        const QString name = QString("%1/first-start-%2.png").arg(dir, GetParam() == WindowManager::Absent ? "no-wm" : "openbox");
        QGuiApplication::primaryScreen()->grabWindow(0).save(name);
        std::ofstream(QString(name).replace(".png", ".pxh").toStdString(), std::ios::binary) << text;
    }

    // View > Automation off and on again brings the pane back at its size.
    form->AutomationPaneItem->trigger();
    EXPECT_TRUE(form->AutomationPanel->isHidden());
    form->AutomationPaneItem->trigger();
    EXPECT_FALSE(form->AutomationPanel->isHidden());
    EXPECT_EQ(form->AutomationPanel->height(), 109);
}

TEST_P(FirstStartOnXvfb, PaneWithoutSizeShownAgainGetsItsDesignSize)
{
    TMainForm* form = Start({});
    // A document of an earlier version stored an automation pane without height.
    std::string text = Saved();
    const std::string designed = "visual2:\r\n\t109\r\n";
    const auto at = text.find(designed);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, designed.size(), "visual2:\r\n\t0\r\n");
    std::istringstream in(text);
    bool changed = false;
    ASSERT_TRUE(PXDocument::Instance()->ReadFrom(in, changed));
    EXPECT_FALSE(form->AutomationPanel->isHidden());
    EXPECT_EQ(form->AutomationPanel->height(), 109);
}

TEST_P(FirstStartOnXvfb, DocumentOnTheCommandLineKeepsItsPatcherWidth)
{
    TempDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path() + "/wide.pxh";
    {
        TMainForm* form = Start({});
        // Without a window manager nobody maximises the window: the user makes it wide.
        if (form->ContentArea->width() <= 973 + 30) {
            form->setGeometry(0, 0, 1500, 900);
            QTest::qWait(200);
        }
        ASSERT_GT(form->ContentArea->width(), 973 + 30) << "the window is wide enough for the stored width";
        form->SetPatcherPaneWidth(973);
        std::ofstream(path, std::ios::binary) << Saved();
        CloseMainWindowWithoutSaving();  // keeps the window's place for the next start
    }
    TMainForm* form = Start({path});
    QTest::qWait(100);  // FormShow opens the document after the first show
    ASSERT_NE(PXDocument::Instance()->GetPath(), nullptr);
    EXPECT_EQ(form->Panel2->width(), 973);
    EXPECT_NE(Saved().find("splitter:\r\n\t973\r\n"), std::string::npos);
}

TEST_P(FirstStartOnXvfb, SplashStaysAboveTheMainWindow)
{
    // As the program starts: the splash first, then the forms, then the main window shown.
    SplashForm = new TSplashForm;
    SplashForm->ShowAndPaint();
    TSplashForm* splash = SplashForm;
    CreateAutoCreatedForms({});
    splash->StayAbove(MainForm);
    Start({}, false);
    ASSERT_TRUE(splash->isVisible()) << "the splash is still up";
    const int above = StackingIndex(splash->winId()), below = StackingIndex(MainForm->winId());
    ASSERT_GE(above, 0);
    ASSERT_GE(below, 0);
    EXPECT_GT(above, below) << "the splash is drawn over the main window";
}

TEST_P(FirstStartOnXvfb, StoredToolbarsComeBackWhereTheyWere)
{
    // The Standard toolbar floating, the input meters docked at the left 200 pixels down.
    StoreFloatingStandardToolbar();
    {
        auto meters = RegistryKey::Open("Toolbars\\InputMetersToolbar", true);
        ASSERT_TRUE(meters);
        meters->WriteInteger("Rev", 2);
        meters->WriteInteger("Visible", 1);
        meters->WriteString("DockedTo", "LeftDock");
        meters->WriteInteger("DockRow", 0);
        meters->WriteInteger("DockPos", 200);
        meters->Flush();
    }
    TMainForm* form = Start({});
    ASSERT_TRUE(form->StandardToolbar->Floating());
    QWidget* floating = form->StandardToolbar->window();
    ASSERT_NE(floating, form);
    ASSERT_TRUE(floating->isVisible());
    const int above = StackingIndex(floating->winId()), below = StackingIndex(form->winId());
    ASSERT_GE(above, 0);
    ASSERT_GE(below, 0);
    EXPECT_GT(above, below) << "the floating toolbar is above its main window";

    ASSERT_EQ(form->InputMetersToolbar->DockedTo(), form->LeftDock);
    ASSERT_GT(form->LeftDock->height(), 200 + form->InputMetersToolbar->height()) << "room for the stored place";
    EXPECT_EQ(form->InputMetersToolbar->DockPos(), 200);
    EXPECT_EQ(form->InputMetersToolbar->y() - form->LeftDock->contentsRect().top(), 200);
}

TEST_P(FirstStartOnXvfb, FloatingToolbarStaysAboveTheMainWindowWhileTheWelcomeDialogIsUp)
{
    StoreFloatingStandardToolbar();
    RegistryKey::DeleteKey(kNoInitialHelpKey);
    // As the program starts: the splash, the forms, the main window; 2 s later the splash's timer
    // takes the splash away and shows the welcome dialog modally.
    SplashForm = new TSplashForm;
    SplashForm->OnHide = HideSplashAndOfferHelp;
    SplashForm->ShowAndPaint();
    CreateAutoCreatedForms({});
    SplashForm->StayAbove(MainForm);
    TMainForm* form = MainForm;
    ASSERT_TRUE(form->StandardToolbar->Floating());
    QWidget* toolbar = form->StandardToolbar->window();

    // While the dialog is up (its modal loop runs this timer): the stacking, once it holds still.
    struct Seen {
        bool checked = false;
        int toolbar = -1, main = -1, dialog = -1;
    } seen;
    XTestInput input;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.checked || !InitialHelpForm->isVisible() || !QTest::qWaitForWindowExposed(InitialHelpForm)) return;
        seen.checked = true;
        std::array<int, 3> last{};
        int still = 0;
        for (int i = 0; i < 100 && still < 6; ++i) {
            QTest::qWait(50);
            const std::array<int, 3> now{StackingIndex(toolbar->winId()), StackingIndex(form->winId()),
                                         StackingIndex(InitialHelpForm->winId())};
            still = now == last ? still + 1 : 0;
            last = now;
        }
        seen.toolbar = last[0];
        seen.main = last[1];
        seen.dialog = last[2];
        // "&No", clicked.
        input.Click(InitialHelpForm->Button2->mapToGlobal(InitialHelpForm->Button2->rect().center()));
    });
    watch.start();
    Start({}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.checked && !InitialHelpForm->isVisible(); }, 20000))
        << "the welcome dialog came and went";
    RegistryKey::Open(kNoInitialHelpKey, true);
    ASSERT_GE(seen.toolbar, 0);
    ASSERT_GE(seen.main, 0);
    EXPECT_GT(seen.dialog, seen.main) << "the welcome dialog is above the main window";
    EXPECT_GT(seen.toolbar, seen.main) << "the floating toolbar is above its main window while the dialog is up";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, FirstStartOnXvfb,
                         testing::Values(WindowManager::Absent, WindowManager::Openbox),
                         [](const testing::TestParamInfo<WindowManager>& info) { return WindowManagerName(info.param); });

}  // namespace
