// The real main window driven with real pointer and key events on an X server: inserting from the
// patcher's popup at the right-click point, wiring by dragging, copy and paste with the keys, the
// transport, and a screenshot of the window with a small patch.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DQSignalProcessor.h"
#include "KWNullAudio.h"
#include "KWPatcherConnection.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXContraptionMaker.h"
#include "PXPatcherSync.h"
#include "Registry.h"
#include "TContraptionForm.h"
#include "TNotesForm.h"
#include "TPatternedScrollBox.h"
#include "TMainForm.h"
#include "TRealTimeEngine.h"
#include "TToolbarButton.h"

// Last: the X headers define macros (None, Bool, Status ...) that clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None
#undef Bool
#undef Status

namespace {

// A filter with one inlet and one outlet, so that groups can be wired and copied.
struct PassProcessor : DQSignalProcessor {
    PassProcessor() : DQSignalProcessor(nullptr, 1, 1) {}
    void Process() noexcept override { OutletBuffer(0).Copy(InletSignal(0)); }
};
PXFormlessContraptionMakerTemplate<PassProcessor> passMaker("Pass", "Filters", 0);

void TypesWithPass(PXContraptionFactory& factory)
{
    PXRegisterContraptionTypes(factory);
    factory.RegisterMaker(&passMaker);
}

class XInput {
public:
    XInput() : display(XOpenDisplay(nullptr)) {}
    ~XInput()
    {
        if (display) XCloseDisplay(display);
    }
    bool Ok() const { return display != nullptr; }
    void MoveTo(QPoint global)
    {
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        XFlush(display);
    }
    void Button(int button, bool down)
    {
        XTestFakeButtonEvent(display, static_cast<unsigned>(button), down ? True : False, 0);
        XFlush(display);
    }
    void Key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, 0);
        XFlush(display);
    }
    // Ctrl + the key.
    void Chord(KeySym sym)
    {
        Key(XK_Control_L, true);
        QTest::qWait(30);
        Key(sym, true);
        QTest::qWait(30);
        Key(sym, false);
        QTest::qWait(30);
        Key(XK_Control_L, false);
        QTest::qWait(120);
    }

private:
    Display* display;
};

class MainWindowOnXvfb : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "no X display";
        ShowFreshMainWindow(TypesWithPass, 640);
        if (HasFatalFailure()) return;
        form = MainForm;
        QTest::qWait(200);
        doc = PXDocument::Instance();
        panel = form->PatcherPanel;
        form->SetPatcherPaneWidth(520);
        QTest::qWait(100);
    }
    void TearDown() override
    {
        if (RealTimeEngine) RealTimeEngine->Stop();
        // The changed document is closed without saving.
        CloseMainWindowWithoutSaving();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }

    QPoint Global(QPoint patcherPoint) { return panel->viewport()->mapToGlobal(patcherPoint); }
    void Click(QPoint global, int button = 1)
    {
        x.MoveTo(global);
        QTest::qWait(60);
        x.Button(button, true);
        QTest::qWait(40);
        x.Button(button, false);
        QTest::qWait(150);
    }
    // The pointer on a menu item of the open popup, by caption; false when none is open.
    bool PointAt(const QString& caption)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        for (QAction* a : menu->actions())
            if (a->text() == caption) {
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(a).center());
                // Along the item, so that the menu sees the pointer arrive on it.
                x.MoveTo(at - QPoint(20, 0));
                QTest::qWait(60);
                x.MoveTo(at);
                if (!a->menu()) {
                    // A disabled item never becomes the active one.
                    if (!a->isEnabled()) return QTest::qWait(100), true;
                    return QTest::qWaitFor([&] { return menu->activeAction() == a; }, 2000);
                }
                // A submenu opens after a short delay, or at once on a click.
                if (QTest::qWaitFor([&] { return a->menu()->isVisible(); }, 1000)) return true;
                x.Button(1, true);
                QTest::qWait(40);
                x.Button(1, false);
                return QTest::qWaitFor([&] { return a->menu()->isVisible(); }, 2000);
            }
        return false;
    }
    // Right-click at a patcher point, then New > category > type.
    // The screen around the main window, for a person to look at.
    void Screenshot(const char* name) { SaveScreenOver(*form, name, 200); }
    void InsertThroughThePopup(QPoint at, const char* category, const char* type, const char* screenshot = nullptr)
    {
        Click(Global(at), 3);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
        ASSERT_TRUE(PointAt("New"));
        ASSERT_TRUE(PointAt(category));
        ASSERT_TRUE(PointAt(type));
        if (screenshot) Screenshot(screenshot);
        x.Button(1, true);
        QTest::qWait(40);
        x.Button(1, false);
        QTest::qWait(200);
        if (QApplication::activePopupWidget()) {  // a disabled item leaves the menu open
            x.Key(XK_Escape, true);
            x.Key(XK_Escape, false);
            QTest::qWait(100);
            x.Key(XK_Escape, true);
            x.Key(XK_Escape, false);
            x.Key(XK_Escape, true);
            x.Key(XK_Escape, false);
            QTest::qWait(200);
        }
    }
    // A press at `from`, the pointer moved in steps to `to`, and the release there.
    void Drag(QPoint from, QPoint to, int button = 1)
    {
        x.MoveTo(from);
        QTest::qWait(60);
        x.Button(button, true);
        QTest::qWait(40);
        for (int i = 1; i <= 10; ++i) {
            x.MoveTo(from + (to - from) * i / 10);
            QTest::qWait(30);
        }
        x.Button(button, false);
        QTest::qWait(200);
    }
    // The pointer on a node's caption, in screen coordinates.
    QPoint OnNode(const std::string& name)
    {
        KWPatcherNode* node = form->Patcher().NodeOf(Named(name));
        return Global(QPoint(node->GetLeft() + 12, node->GetTop() + 8));
    }
    void ShiftClick(QPoint global)
    {
        x.Key(XK_Shift_L, true);
        QTest::qWait(30);
        Click(global);
        x.Key(XK_Shift_L, false);
        QTest::qWait(60);
    }
    PXContraption* Named(const std::string& name) const
    {
        for (int i = 0; i < doc->GetContraptionCount(); ++i)
            if (doc->GetContraption(i)->GetName() == name) return doc->GetContraption(i);
        return nullptr;
    }
    QPoint Position(const std::string& name) const
    {
        int px = 0, py = 0;
        Named(name)->GetPosition(px, py);
        return {px, py};
    }
    std::multiset<std::string> DocumentConnections() const
    {
        std::multiset<std::string> all;
        for (int i = 0; i < doc->GetContraptionCount(); ++i) {
            PXContraption* t = doc->GetContraption(i);
            for (int c = 0; c < t->GetConnectionCount(); ++c) {
                const auto k = t->GetConnection(c);
                all.insert(k.source->GetName() + ">" + t->GetName());
            }
        }
        return all;
    }

    XInput x;
    TMainForm* form = nullptr;
    PXDocument* doc = nullptr;
    KWPatcherPanel* panel = nullptr;
};

}  // namespace

TEST_F(MainWindowOnXvfb, AUserBuildsWiresCopiesAndPlaysAPatch)
{
    // Right-click at (200, 120) -> New -> Signal Generators -> TestGen.
    InsertThroughThePopup({200, 120}, "Signal Generators", "TestGen", "main-window-new-menu");
    ASSERT_NE(Named("TestGen_1"), nullptr);
    EXPECT_EQ(Position("TestGen_1"), QPoint(200, 120));
    EXPECT_TRUE(doc->IsModified());

    InsertThroughThePopup({60, 30}, "Input / Output", "SoundIn");
    ASSERT_NE(Named("SoundIn"), nullptr);
    InsertThroughThePopup({200, 260}, "Input / Output", "SoundOut");
    ASSERT_NE(Named("SoundOut"), nullptr);
    // A second SoundIn: its item is disabled and nothing is made.
    InsertThroughThePopup({350, 300}, "Input / Output", "SoundIn");
    EXPECT_EQ(doc->GetContraptionCount(), 3);
    QAction* soundIn = nullptr;
    for (QAction* a : form->PatcherNewItem->actions())
        if (a->menu() && a->text() == "Input / Output") soundIn = a->menu()->actions().value(0);
    ASSERT_NE(soundIn, nullptr);
    EXPECT_EQ(soundIn->text(), "SoundIn");
    EXPECT_FALSE(soundIn->isEnabled());

    // Drag from TestGen's outlet to SoundOut's inlet.
    KWPatcherNode* gen = form->Patcher().NodeOf(Named("TestGen_1"));
    KWPatcherNode* out = form->Patcher().NodeOf(Named("SoundOut"));
    const QPoint from = Global(gen->OutletPoint(0) + QPoint(0, -2));
    const QPoint to = Global(out->InletPoint(0) + QPoint(0, 3));
    x.MoveTo(from);
    QTest::qWait(60);
    x.Button(1, true);
    QTest::qWait(40);
    for (int i = 1; i <= 10; ++i) {
        x.MoveTo(from + (to - from) * i / 10);
        QTest::qWait(30);
    }
    x.Button(1, false);
    QTest::qWait(200);
    EXPECT_EQ(DocumentConnections(), (std::multiset<std::string>{"TestGen_1>SoundOut"}));
    ASSERT_EQ(panel->GetConnectionCount(), 1);

    // Copy TestGen with Ctrl+C, paste twice with Ctrl+V: copies at +25 and +50.
    Click(Global(QPoint(gen->GetLeft() + 20, gen->GetTop() + 10)));
    ASSERT_EQ(panel->GetSelectedNodeCount(), 1);
    x.Chord(XK_c);
    EXPECT_TRUE(form->ClipboardHasPatch());
    x.Chord(XK_v);
    x.Chord(XK_v);
    ASSERT_NE(Named("TestGen_2"), nullptr);
    ASSERT_NE(Named("TestGen_3"), nullptr);
    EXPECT_EQ(Position("TestGen_2"), QPoint(225, 145));
    EXPECT_EQ(Position("TestGen_3"), QPoint(250, 170));
    // Cut and paste: back in place under its own name.
    Click(Global(QPoint(gen->GetLeft() + 20, gen->GetTop() + 10)));
    x.Chord(XK_x);
    EXPECT_EQ(Named("TestGen_1"), nullptr);
    EXPECT_TRUE(DocumentConnections().empty());
    x.Chord(XK_v);
    ASSERT_NE(Named("TestGen_1"), nullptr);
    EXPECT_EQ(Position("TestGen_1"), QPoint(200, 120));

    // Wire it again by dragging, and play from the start on the null device.
    gen = form->Patcher().NodeOf(Named("TestGen_1"));
    RealTimeEngine->OutDevice.fill(0);
    RealTimeEngine->InDevice.fill(0);
    RealTimeEngine->OutDevice[0] = static_cast<int>(RealTimeEngine->WaveStream.GetOutputDeviceNames().size()) - 1;
    const QPoint from2 = Global(gen->OutletPoint(0) + QPoint(0, -2));
    x.MoveTo(from2);
    QTest::qWait(60);
    x.Button(1, true);
    for (int i = 1; i <= 10; ++i) {
        x.MoveTo(from2 + (to - from2) * i / 10);
        QTest::qWait(30);
    }
    x.Button(1, false);
    QTest::qWait(200);
    EXPECT_EQ(DocumentConnections().count("TestGen_1>SoundOut"), 1u);

    Click(form->PlayFromStartToolButton->mapToGlobal(form->PlayFromStartToolButton->rect().center()));
    EXPECT_TRUE(doc->IsClockRunning());
    EXPECT_TRUE(RealTimeEngine->IsRunning());
    EXPECT_EQ(form->TimecodePanel->text(), QString("1 \u00B7 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc->GetClockPosition() > 30.0; }, 5000));

    QTest::qWait(300);
    Screenshot("main-window-patch");

    Click(form->StopToolButton->mapToGlobal(form->StopToolButton->rect().center()));
    EXPECT_FALSE(doc->IsClockRunning());
    Click(form->GTSToolButton->mapToGlobal(form->GTSToolButton->rect().center()));
    EXPECT_EQ(doc->GetClockPosition(), 0.0);
    EXPECT_EQ(form->TimecodePanel->text(), QString("1 \u00B7 1"));
    RealTimeEngine->Stop();
}

TEST_F(MainWindowOnXvfb, GroupsCopyPasteAndMoveWithTheMouseAndTheKeys)
{
    InsertThroughThePopup({40, 40}, "Filters", "Pass");
    InsertThroughThePopup({40, 140}, "Filters", "Pass");
    InsertThroughThePopup({180, 40}, "Signal Generators", "TestGen");
    ASSERT_NE(Named("Pass_1"), nullptr);
    ASSERT_NE(Named("Pass_2"), nullptr);
    ASSERT_NE(Named("TestGen_1"), nullptr);
    KWPatcherNode* a = form->Patcher().NodeOf(Named("Pass_1"));
    KWPatcherNode* b = form->Patcher().NodeOf(Named("Pass_2"));
    Drag(Global(a->OutletPoint(0) + QPoint(0, -2)), Global(b->InletPoint(0) + QPoint(0, 3)));
    ASSERT_EQ(DocumentConnections(), (std::multiset<std::string>{"Pass_1>Pass_2"}));

    // Dragging a node moves the contraption's stored place.
    Drag(OnNode("TestGen_1"), OnNode("TestGen_1") + QPoint(40, 20));
    EXPECT_EQ(Position("TestGen_1"), QPoint(220, 60));

    // Two connected nodes and a third, Ctrl+C, Ctrl+V twice: six new contraptions.
    Click(OnNode("Pass_1"));
    ShiftClick(OnNode("Pass_2"));
    ShiftClick(OnNode("TestGen_1"));
    ASSERT_EQ(panel->GetSelectedNodeCount(), 3);
    EXPECT_TRUE(form->CopyItem->isEnabled());
    x.Chord(XK_c);
    ASSERT_TRUE(form->ClipboardHasPatch());
    x.Chord(XK_v);
    x.Chord(XK_v);
    ASSERT_EQ(doc->GetContraptionCount(), 9);
    EXPECT_EQ(Position("Pass_3"), QPoint(65, 65));
    EXPECT_EQ(Position("Pass_4"), QPoint(65, 165));
    EXPECT_EQ(Position("TestGen_2"), QPoint(245, 85));
    EXPECT_EQ(Position("Pass_5"), QPoint(90, 90));
    EXPECT_EQ(Position("TestGen_3"), QPoint(270, 110));
    EXPECT_EQ(DocumentConnections(),
              (std::multiset<std::string>{"Pass_1>Pass_2", "Pass_3>Pass_4", "Pass_5>Pass_6"}));
    EXPECT_EQ(panel->GetConnectionCount(), 3);
    EXPECT_EQ(panel->GetSelectedNodeCount(), 3) << "the second pasted group is selected";

    // A right click on a node selects it alone and offers its popup; Edit opens its window in the
    // properties pane.
    Click(OnNode("TestGen_1"), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    EXPECT_EQ(QApplication::activePopupWidget(), form->PatcherObjectPopup);
    EXPECT_EQ(panel->GetSelectedNodeCount(), 1);
    EXPECT_TRUE(form->PatcherEditItem->isEnabled());
    EXPECT_TRUE(form->PatcherHelpItem->isEnabled());
    ASSERT_TRUE(PointAt("Edit"));
    Screenshot("main-window-object-popup");
    x.Button(1, true);
    QTest::qWait(40);
    x.Button(1, false);
    QTest::qWait(300);
    auto* window = dynamic_cast<QWidget*>(Named("TestGen_1")->GetFormState().form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(form->ScrollBox->isAncestorOf(window));

    // The popup's Paste puts the group's corner at the right-click point.
    Click(Global(QPoint(10, 400)));  // nothing selected
    Click(Global(QPoint(300, 300)), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    EXPECT_TRUE(form->PatcherPasteItem->isEnabled());
    ASSERT_TRUE(PointAt("Paste"));
    Screenshot("main-window-paste-popup");
    x.Button(1, true);
    QTest::qWait(40);
    x.Button(1, false);
    QTest::qWait(200);
    ASSERT_EQ(doc->GetContraptionCount(), 12);
    EXPECT_EQ(Position("Pass_7"), QPoint(300, 300));
    EXPECT_EQ(Position("TestGen_4"), QPoint(480, 320));

    // The Delete key deletes the selection through the Edit menu's Clear.
    x.Key(XK_Delete, true);
    x.Key(XK_Delete, false);
    QTest::qWait(150);
    EXPECT_EQ(doc->GetContraptionCount(), 9);
    EXPECT_EQ(Named("Pass_7"), nullptr);

    // In the notes window, Ctrl+V pastes the patch text as text.
    form->ShowNotesWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(NotesForm));
    Click(NotesForm->Memo->mapToGlobal(NotesForm->Memo->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == NotesForm->Memo; }, 2000));
    x.Chord(XK_v);
    EXPECT_TRUE(NotesForm->Memo->toPlainText().startsWith("contraptions:"));
    EXPECT_EQ(doc->GetContraptionCount(), 9);
}

TEST_F(MainWindowOnXvfb, PastedWindowsOpenWhereTheirNodesWentInsideThePane)
{
    InsertThroughThePopup({40, 40}, "Signal Generators", "TestGen");
    ASSERT_NE(Named("TestGen_1"), nullptr);
    // A double click on the node opens its window at the pane's corner.
    x.MoveTo(OnNode("TestGen_1"));
    QTest::qWait(60);
    for (int i = 0; i < 2; ++i) {
        x.Button(1, true);
        QTest::qWait(30);
        x.Button(1, false);
        QTest::qWait(30);
    }
    const auto window = [&](const std::string& name) {
        return dynamic_cast<QWidget*>(Named(name)->GetFormState().form);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return window("TestGen_1") && window("TestGen_1")->isVisible(); }, 3000));
    const QRect original = window("TestGen_1")->geometry();
    ASSERT_EQ(original.topLeft(), QPoint(0, 0));
    // The pane's visible part, in the coordinates of the windows.
    const auto visible = [&] {
        TPatternedScrollBox* pane = form->ScrollBox;
        return QRect(QPoint(pane->HorzPosition(), pane->VertPosition()), pane->viewport()->size());
    };

    // Ctrl+C, Ctrl+V twice: the nodes land 25 and 50 pixels further, the windows as far on the
    // pane's 10-pixel grid, inside the pane, the original's header in sight.
    Click(OnNode("TestGen_1"));
    x.Chord(XK_c);
    x.Chord(XK_v);
    x.Chord(XK_v);
    ASSERT_NE(Named("TestGen_3"), nullptr);
    ASSERT_EQ(Position("TestGen_3") - Position("TestGen_1"), QPoint(50, 50));
    ASSERT_NE(window("TestGen_2"), nullptr);
    ASSERT_NE(window("TestGen_3"), nullptr);
    EXPECT_EQ(window("TestGen_2")->geometry(), original.translated(20, 20));
    EXPECT_EQ(window("TestGen_3")->geometry(), original.translated(50, 50));
    EXPECT_TRUE(visible().contains(window("TestGen_3")->geometry()));
    QTest::qWait(200);
    Screenshot("main-window-pasted-windows");

    // The popup's Paste far down and right: the group lands at the right-click point, its window
    // at the pane's far corner, not beyond it.
    const QPoint corner(480, panel->viewport()->height() - 20);
    Click(Global(QPoint(10, corner.y())));  // nothing selected
    Click(Global(corner), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    ASSERT_TRUE(PointAt("Paste"));
    x.Button(1, true);
    QTest::qWait(40);
    x.Button(1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Named("TestGen_4") != nullptr; }, 3000));
    EXPECT_EQ(Position("TestGen_4"), corner);
    ASSERT_NE(window("TestGen_4"), nullptr);
    const QRect far = window("TestGen_4")->geometry();
    EXPECT_TRUE(visible().contains(far)) << far.x() << "," << far.y() << " in " << visible().width() << "x"
                                         << visible().height();
    EXPECT_GT(far.right() + 10, visible().right()) << "at the pane's right edge";
    EXPECT_GT(far.bottom() + 10, visible().bottom()) << "at the pane's bottom edge";
}
