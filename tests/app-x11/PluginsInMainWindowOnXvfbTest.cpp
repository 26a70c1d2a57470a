// Plug-ins in the real main window on an X server, driven with real pointer events: the program's
// own scan of a folder of the test's own (the fake plug-in under many names, enough for the menu
// to group them, a library that is no plug-in, and damaged copies of the fake), the "VST Plugins"
// submenu on the screen, a damaged plug-in refused without harm to the patch, and a plug-in node
// double-clicked open with its editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DamagedPluginCopies.h"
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

// Names of plug-ins as Debian's packages install them, given here to copies of the fake: a menu as
// long as a user's, the same on every machine.
const char* const kPluginNames[] = {
    "3BandEQ-vst",      "3BandSplitter-vst",   "AmplitudeImposer-vst", "CycleShifter-vst",   "Kars-vst",
    "MVerb-vst",        "MaBitcrush-vst",      "MaFreeverb-vst",       "MaGigaverb-vst",     "MaPitchshift-vst",
    "Nekobi-vst",       "PingPongPan-vst",     "SoulForce-vst",        "ZaMaximX2-vst",      "ZaMultiComp-vst",
    "ZaMultiCompX2-vst", "ZamAutoSat-vst",     "ZamComp-vst",          "ZamCompX2-vst",      "ZamDelay-vst",
    "ZamDynamicEQ-vst", "ZamEQ2-vst",          "ZamGEQ31-vst",         "ZamGate-vst",        "ZamGateX2-vst",
    "ZamGrains-vst",    "ZamHeadX2-vst",       "ZamPhono-vst",         "ZamTube-vst",        "ZamVerb-vst",
    "ZynAddSubFX",      "ZynAlienWah",         "ZynChorus",            "ZynDistortion",      "ZynDynamicFilter",
    "ZynEcho",          "ZynPhaser",           "ZynReverb",            "amsynth_vst",        "glBars-vst",
    "DragonflyEarlyReflections-vst", "DragonflyHallReverb-vst", "DragonflyPlateReverb-vst",
    "DragonflyRoomReverb-vst"};

// The menus from `menu` down to the item captioned `caption` (groups and folders on the way), the
// item last; empty when the tree has no such item.
std::vector<QAction*> PathTo(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            std::vector<QAction*> below = PathTo(sub, caption);
            if (!below.empty()) {
                below.insert(below.begin(), a);
                return below;
            }
        } else if (a->text() == caption) {
            return {a};
        }
    }
    return {};
}

// Answers every message box that comes while it lives with a click on its OK button, as a user does,
// from inside the box's own event loop (the test's code waits outside it); keeps what each said.
class MessageBoxAnswers {
public:
    explicit MessageBoxAnswers(XTestInput& input)
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this, &input] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == answered) return;
            if (box != seen) {
                seen = box;  // clicked at the next look, once it is on the screen
                return;
            }
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (!ok) return;
            said.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
            answered = box;
            input.Click(ok->mapToGlobal(ok->rect().center()));
        });
        timer.start();
    }

    std::vector<std::pair<std::string, std::string>> said;  // caption, text

private:
    QTimer timer;
    QPointer<QMessageBox> seen, answered;  // a box's successor may take its address
};

class PluginsInMainWindowOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(input.IsOpen()) << "no X display";
        // The program scans at start-up: the test's folder alone, whatever else the machine has.
        // The scan runs once per process, so the folder is made once per process too.
        static const bool filled = [] {
            const std::string folder = Folder();
            fs::copy_file(FAKE_VST_LIBRARY, folder + "/FakeEditor.so");
            for (const char* name : kPluginNames) fs::create_symlink(FAKE_VST_LIBRARY, folder + "/" + name + ".so");
            // A library beside it that is no plug-in (as a bundle's core library).
            fs::copy_file(FAKE_CORE_LIBRARY, folder + "/FakeCore.so");
            return WriteDamagedPluginCopies(FAKE_VST_LIBRARY, folder);
        }();
        ASSERT_TRUE(filled);
        fake = Folder() + "/FakeEditor.so";
        setenv("TESSIVOX_VST_FOLDERS", Folder().c_str(), 1);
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

    // The "VST Plugins" submenu of New.
    QMenu* Plugins()
    {
        for (QAction* a : form->PatcherNewItem->actions())
            if (a->menu() && a->text() == "VST Plugins") return a->menu();
        return nullptr;
    }
    // Right click on empty patcher space, New, VST Plugins, down through the groups the menu puts
    // it in, and a click on the plug-in `caption`, each step with the pointer.
    void Choose(const QString& caption)
    {
        QMenu* plugins = Plugins();
        ASSERT_NE(plugins, nullptr);
        const std::vector<QAction*> path = PathTo(plugins, caption);
        ASSERT_FALSE(path.empty()) << caption.toStdString() << " is not in the menu";

        Click(Global(QPoint(200, 300)), 3);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(open, nullptr);
        std::vector<QMenu*> chain = {form->PatcherNewItem, plugins};
        for (QAction* step : path)
            if (step->menu()) chain.push_back(step->menu());
        QPoint at;  // where the pointer is: on the entry that opened the menu now open
        for (QMenu* next : chain) {
            QAction* entry = nullptr;
            for (QAction* a : open->actions())
                if (a->menu() == next) entry = a;
            ASSERT_NE(entry, nullptr) << next->title().toStdString();
            const QPoint target = open->mapToGlobal(open->actionGeometry(entry).center());
            // Into the menu along the row of the entry that opened it, then up or down to the entry:
            // the pointer crosses no other entry of the parent menu on the way.
            if (!at.isNull()) {
                input.Move(Beside(open, target, at));
                Pump(80);
            }
            input.Move(target);
            Pump(80);
            ASSERT_TRUE(QTest::qWaitFor([&] { return next->isVisible(); }, 2000)) << next->title().toStdString();
            at = target;
            open = next;
        }
        QAction* item = path.back();
        const QPoint target = open->mapToGlobal(open->actionGeometry(item).center());
        input.Move(Beside(open, target, at));
        Pump(80);
        input.Move(target);
        Pump(150);
        input.Click(target);
    }
    // The point of `menu` in the column of `target` and the row of `from`, or as near as the menu
    // reaches.
    static QPoint Beside(QMenu* menu, QPoint target, QPoint from)
    {
        return QPoint(target.x(), std::clamp(from.y(), menu->geometry().top() + 4, menu->geometry().bottom() - 4));
    }
    // The plug-in folder of the process.
    static const std::string& Folder()
    {
        static TempDir folder;
        return folder.path();
    }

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
// plug-in beside it is, wherever the menu's groups put it, and choosing it makes its node.
TEST_F(PluginsInMainWindowOnXvfb, OnlyPluginsAreOfferedAndChoosingOneMakesIt)
{
    QMenu* plugins = Plugins();
    ASSERT_NE(plugins, nullptr);
    EXPECT_TRUE(PathTo(plugins, "FakeCore").empty()) << "no plug-in";
    EXPECT_FALSE(PathTo(plugins, "ZynReverb").empty());
    Choose("FakeEditor");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetContraptionCount() == 1; }, 5000)) << "choosing made nothing";
    EXPECT_EQ(doc->GetContraption(0)->GetMaker()->GetTypeName(), std::string("FakeEditor"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

class DamagedPluginInMainWindowOnXvfb : public PluginsInMainWindowOnXvfb,
                                        public testing::WithParamInterface<DamagedPluginCopy> {};

// A plug-in file cut short (a partly copied or downloaded file), chosen from the menu while the
// patch is unsaved: the program says the library does not load and the patch stays as it was; a
// copy whose segments are whole is made.
TEST_P(DamagedPluginInMainWindowOnXvfb, ChoosingItKeepsThePatch)
{
    const DamagedPluginCopy& copy = GetParam();
    PXContraption* generator = doc->NewContraption("TestGen", nullptr);
    ASSERT_NE(generator, nullptr);
    generator->SetPosition(40, 40);
    form->RebuildPatcher();
    Pump(100);
    ASSERT_TRUE(doc->IsModified());

    MessageBoxAnswers answers(input);
    Choose(copy.type);
    if (HasFatalFailure()) return;
    if (copy.loads) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetContraptionCount() == 2; }, 5000)) << "choosing made nothing";
        EXPECT_EQ(doc->GetContraption(1)->GetMaker()->GetTypeName(), std::string(copy.type));
        EXPECT_TRUE(answers.said.empty());
    } else {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return answers.said.size() == 2 && QApplication::activeModalWidget() == nullptr; }, 10000));
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"bad dll handle", Folder() + "/" + copy.type + ".so"},
            {"Unsupported VST Plugin", "An error occured while creating a VST Plugin contraption."}};
        EXPECT_EQ(answers.said, expected);
        EXPECT_EQ(doc->GetContraptionCount(), 1);
    }
    EXPECT_EQ(doc->GetContraption(0), generator) << "the patch kept its contraption";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(form->Patcher().NodeOf(generator), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedPluginInMainWindowOnXvfb, testing::ValuesIn(kDamagedPluginCopies),
                         [](const testing::TestParamInfo<DamagedPluginCopy>& info) {
                             return std::string(info.param.type);
                         });

// New > VST Plugins on the screen: every level fits in one column, beside its parent.
TEST_F(PluginsInMainWindowOnXvfb, PluginSubmenusOpenInOneColumnBesideTheirParent)
{
    QMenu* plugins = Plugins();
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
