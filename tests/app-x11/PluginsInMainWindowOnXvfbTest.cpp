// Plug-ins in the real main window on an X server, driven with real pointer events: the program's
// own scan of a folder holding the fake plug-in (and the Debian plug-in folders), the "VST
// Plugins" submenu on the screen, and a plug-in node double-clicked open with its editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "FakeVSTPlugin.h"
#include "KWPatcherNode.h"
#include "KWPluginMenu.h"
#include "KWPatcherPanel.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXNewMenu.h"
#include "PXPatcherSync.h"
#include "TContraptionFormState.h"
#include "TVSTContraptionForm.h"
#include "TempDir.h"
#include "VSTPluginInterface.h"
#include "VSTPluginScan.h"
#include "XTestInput.h"

namespace {

namespace fs = std::filesystem;

void Pump(int ms) { QTest::qWait(ms); }

class PluginsInMainWindowOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input.IsOpen()) << "no X display";
        // The program scans at start-up: a folder with the fake plug-in, and Debian's folders.
        fake = folder.path() + "/FakeEditor.so";
        fs::copy_file(FAKE_VST_LIBRARY, fake);
        // A library beside it that is no plug-in (as a bundle's core library).
        fs::copy_file(FAKE_CORE_LIBRARY, folder.path() + "/FakeCore.so");
        setenv("TESSIVOX_VST_FOLDERS", (folder.path() + ":/usr/lib/vst:/usr/lib/lxvst").c_str(), 1);
        FakeVSTConfig config;
        config.numParams = 3;
        config.flags = effFlagsCanReplacing | effFlagsHasEditor;
        Configure(config);
        SetPluginMenuScan(KWBuildPluginMenu);  // as the program's start does
        ShowFreshMainWindow(PXRegisterContraptionTypes, 900);
        if (HasFatalFailure()) return;
        form = MainForm;
        panel = form->PatcherPanel;
        doc = PXDocument::Instance();
        form->SetPatcherPaneWidth(420);
        Pump(150);
    }
    void TearDown() override
    {
        CloseMainWindowWithoutSaving();
        SetPluginMenuScan(nullptr);
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
        Configure(FakeVSTConfig{});
        unsetenv("TESSIVOX_VST_FOLDERS");
    }
    void Configure(const FakeVSTConfig& config)
    {
        void* handle = dlopen(fake.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // Kept loaded: the program's maker opens the same library, configured.
        reinterpret_cast<FakeVSTConfigureFunction>(dlsym(handle, "FakeVSTConfigure"))(&config);
    }
    QPoint Global(QPoint patcherPoint) { return panel->viewport()->mapToGlobal(patcherPoint); }
    void Click(QPoint global, int button = 1)
    {
        input.Move(global);
        Pump(60);
        input.Press(global, button);
        Pump(40);
        input.Release(global, button);
        Pump(150);
    }

    TempDir folder;
    std::string fake;
    XTestInput input;
    TMainForm* form = nullptr;
    KWPatcherPanel* panel = nullptr;
    PXDocument* doc = nullptr;
};

// The editor's window takes the button's release after a double click opened it: the node must
// not follow the pointer afterwards, and a later drag reaches the document.
TEST_F(PluginsInMainWindowOnXvfb, DoubleClickingAPluginNodeOpensItsEditorAndDragsNothing)
{
    PXContraption* c = doc->NewContraption("FakeEditor", nullptr);
    ASSERT_NE(c, nullptr);
    c->SetPosition(100, 80);
    form->RebuildPatcher();
    Pump(100);
    KWPatcherNode* node = form->Patcher().NodeOf(c);
    ASSERT_NE(node, nullptr);
    const QPoint on = Global(QPoint(node->GetLeft() + 12, node->GetTop() + 8));

    input.Move(on);
    Pump(80);
    input.Click(on);
    Pump(20);
    input.Click(on);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->GetFormState().form != nullptr; }, 3000));
    Pump(400);
    auto* window = dynamic_cast<TVSTContraptionForm*>(c->GetFormState().form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->ShowsEditor());
    EXPECT_FALSE(panel->IsDraggingNodes()) << "the double click ended its press";

    // The pointer wanders over the patcher with no button held, then a click on empty space.
    for (int i = 1; i <= 8; ++i) {
        input.Move(on + QPoint(15 * i, 10 * i));
        Pump(30);
    }
    EXPECT_EQ(QPoint(node->GetLeft(), node->GetTop()), QPoint(100, 80)) << "the node stayed";
    Click(on + QPoint(150, 160));
    EXPECT_EQ(QPoint(node->GetLeft(), node->GetTop()), QPoint(100, 80));
    EXPECT_FALSE(panel->IsDraggingNodes());

    // A drag now moves the node, and the document stores where it went.
    input.Move(on);
    Pump(60);
    input.Press(on);
    Pump(40);
    for (int i = 1; i <= 6; ++i) {
        input.Move(on + QPoint(10 * i, 5 * i));
        Pump(30);
    }
    input.Release(on + QPoint(60, 30));
    Pump(200);
    int x = 0, y = 0;
    c->GetPosition(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(node->GetLeft(), node->GetTop()));
    EXPECT_EQ(QPoint(x, y), QPoint(160, 110));
}

// New > VST Plugins with the pointer: the library without an entry point is not offered, and the
// plug-in beside it is, and choosing it makes its node.
TEST_F(PluginsInMainWindowOnXvfb, OnlyPluginsAreOfferedAndChoosingOneMakesIt)
{
    QMenu* plugins = nullptr;
    for (QAction* a : form->PatcherNewItem->actions())
        if (a->menu() && a->text() == "VST Plugins") plugins = a->menu();
    ASSERT_NE(plugins, nullptr);

    Click(Global(QPoint(200, 300)), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const auto hover = [&](QMenu* in, QAction* entry) {
        input.Move(in->mapToGlobal(in->actionGeometry(entry).center()));
        Pump(80);
    };
    for (QMenu* next : {form->PatcherNewItem, plugins}) {
        ASSERT_NE(open, nullptr);
        QAction* entry = nullptr;
        for (QAction* a : open->actions())
            if (a->menu() == next) entry = a;
        ASSERT_NE(entry, nullptr);
        hover(open, entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return next->isVisible(); }, 2000));
        open = next;
    }
    QAction* item = nullptr;
    QStringList shown;
    for (QAction* a : plugins->actions()) {
        shown << a->text();
        if (a->text() == "FakeEditor") item = a;
    }
    EXPECT_FALSE(shown.contains("FakeCore")) << shown.join(", ").toStdString();
    ASSERT_NE(item, nullptr) << shown.join(", ").toStdString();

    // Into the submenu along the row of its parent entry, then down to the item.
    const QPoint target = plugins->mapToGlobal(plugins->actionGeometry(item).center());
    input.Move(QPoint(target.x(), plugins->mapToGlobal(QPoint(0, 0)).y() + 4));
    Pump(80);
    input.Move(target);
    Pump(150);
    input.Click(target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetContraptionCount() == 1; }, 5000)) << "choosing made nothing";
    EXPECT_EQ(doc->GetContraption(0)->GetMaker()->GetTypeName(), std::string("FakeEditor"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// New > VST Plugins on the screen: every level fits in one column, beside its parent.
TEST_F(PluginsInMainWindowOnXvfb, PluginSubmenusOpenInOneColumnBesideTheirParent)
{
    QMenu* plugins = nullptr;
    for (QAction* a : form->PatcherNewItem->actions())
        if (a->menu() && a->text() == "VST Plugins") plugins = a->menu();
    ASSERT_NE(plugins, nullptr);

    // Every menu of the tree, shown where Qt puts it as a submenu of its parent.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int checked = 0;
    const std::function<void(QMenu*, QRect)> visit = [&](QMenu* menu, QRect parent) {
        const QSize size = menu->sizeHint();
        EXPECT_LE(menu->actions().size(), static_cast<int>(kVSTMenuMaximum)) << menu->title().toStdString();
        EXPECT_LE(size.height(), screen.height()) << menu->title().toStdString() << ": one column";
        EXPECT_LT(size.width(), screen.width() / 3) << menu->title().toStdString();
        ++checked;
        // Beside its parent: there is room to the right or to the left of it.
        if (!parent.isNull()) {
            EXPECT_TRUE(parent.right() + size.width() <= screen.right() || parent.left() - size.width() >= screen.left());
        }
        const QRect here(parent.isNull() ? screen.topLeft() : QPoint(parent.right(), screen.top()), size);
        for (QAction* a : menu->actions()) {
            if (a->menu()) visit(a->menu(), here);
        }
    };
    visit(plugins, QRect());
    EXPECT_GT(checked, 1);

    // Opened with the pointer: right click, New, VST Plugins, and the last entry of the level.
    Click(Global(QPoint(200, 300)), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QMenu* next : {form->PatcherNewItem, plugins}) {
        ASSERT_NE(open, nullptr);
        QAction* entry = nullptr;
        for (QAction* a : open->actions()) {
            if (a->menu() == next) entry = a;
        }
        ASSERT_NE(entry, nullptr);
        input.Move(open->mapToGlobal(open->actionGeometry(entry).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return next->isVisible(); }, 2000));
        EXPECT_FALSE(next->geometry().intersects(open->geometry().adjusted(2, 2, -2, -2)))
            << next->title().toStdString() << " covers its parent";
        EXPECT_TRUE(screen.contains(next->geometry())) << next->title().toStdString();
        open = next;
    }
    QAction* last = plugins->actions().last();
    if (QMenu* group = last->menu()) {
        input.Move(plugins->mapToGlobal(plugins->actionGeometry(last).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return group->isVisible(); }, 2000));
        EXPECT_FALSE(group->geometry().intersects(plugins->geometry().adjusted(2, 2, -2, -2)));
        EXPECT_TRUE(screen.contains(group->geometry()));
        QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
        QGuiApplication::primaryScreen()
            ->grabWindow(0, screen.x(), screen.y(), screen.width(), screen.height())
            .save(QStringLiteral(TESSIVOX_RENDER_DIR "/main-window-plugin-menu.png"));
    }
    while (QApplication::activePopupWidget()) {
        QApplication::activePopupWidget()->close();
        Pump(50);
    }
}

}  // namespace
