// The main window's commands as a user reaches them with real pointer and key events, on the
// program's own forms made with fresh settings: the Edit commands and their shortcuts follow the
// selection and the focused control as they change, the MIDI controllers' button and menu item
// agree, the status bar says why audio that is on plays nothing, and one click on empty patcher
// space clears the selection wherever the focus was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <string>

#include "KWAudioDevice.h"
#include "KWNumberEdit.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "MainWindowOnXvfbSupport.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXPatcherSync.h"
#include "Registry.h"
#include "TMainForm.h"
#include "TPatternedScrollBox.h"
#include "TRealTimeEngine.h"
#include "TStatusBar.h"
#include "TToolbarButton.h"
#include "XTestInput.h"

// Last: the X headers define macros that clash with names above.
#include <X11/keysym.h>

namespace {

constexpr int kMessagePanel = 1;  // the status bar's wide panel

// The "Null Audio" device's place in the settings' device list (0 is "(None)").
int NullAudioDevice()
{
    const auto devices = KWListAudioDevices(KWAudioDirection::Output);
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == "Null Audio") return static_cast<int>(i) + 1;
    return 0;
}

class MainWindowCommandsOnXvfb : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.IsOpen()) << "no X display"; }

    void TearDown() override
    {
        if (RealTimeEngine) RealTimeEngine->Stop();
        CloseMainWindowWithoutSaving();
        RegistryKey::DeleteKey("WaveStream");
        RegistryKey::DeleteKey("MidiAndSync");
    }

    // The settings a user left behind, then the program's forms as it makes them at start.
    void Start(int soundOutDevice, bool midiDevices = true)
    {
        {
            auto wave = RegistryKey::Open("WaveStream", true);
            wave->WriteInteger("OutDevice0", soundOutDevice);
            wave->Flush();
        }
        if (!midiDevices) {
            auto midi = RegistryKey::Open("MidiAndSync", true);
            midi->WriteInteger("ControllersDevice", -1);
            midi->WriteInteger("SyncInDevice", -1);
            midi->Flush();
        }
        ShowFreshMainWindow(PXRegisterContraptionTypes, 640);
        if (testing::Test::HasFatalFailure()) return;
        form = MainForm;
        panel = form->PatcherPanel;
        QTest::qWait(200);
    }

    QPoint Global(QPoint patcherPoint) { return panel->viewport()->mapToGlobal(patcherPoint); }
    static QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

    void Click(QPoint global, int button = 1)
    {
        x.Move(global);
        QTest::qWait(60);
        x.Click(global, button);
        QTest::qWait(150);
    }
    void DoubleClick(QPoint global)
    {
        x.Move(global);
        QTest::qWait(60);
        x.Click(global);
        QTest::qWait(40);
        x.Click(global);
        QTest::qWait(250);
    }
    void Chord(unsigned long key)
    {
        x.Key(XK_Control_L, true);
        QTest::qWait(30);
        x.KeyClick(key);
        QTest::qWait(30);
        x.Key(XK_Control_L, false);
        QTest::qWait(150);
    }
    void Escape()
    {
        x.KeyClick(XK_Escape);
        QTest::qWait(150);
    }

    // The pointer on an item of the open popup, by caption; a submenu is opened.
    bool PointAt(const QString& caption)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        for (QAction* a : menu->actions()) {
            if (a->text() != caption) continue;
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(a).center());
            x.Move(at - QPoint(20, 0));
            QTest::qWait(60);
            x.Move(at);
            if (!a->menu()) return QTest::qWaitFor([&] { return menu->activeAction() == a; }, 2000);
            if (QTest::qWaitFor([&] { return a->menu()->isVisible(); }, 1000)) return true;
            x.Click(at);
            return QTest::qWaitFor([&] { return a->menu()->isVisible(); }, 2000);
        }
        return false;
    }
    // Right-click at a patcher point, then New > category > type.
    void Insert(QPoint at, const char* category, const char* type)
    {
        Click(Global(at), 3);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
        ASSERT_TRUE(PointAt("New"));
        ASSERT_TRUE(PointAt(category));
        ASSERT_TRUE(PointAt(type));
        x.Click(QCursor::pos());
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 3000));
        QTest::qWait(150);
    }
    QPoint OnNode(const char* name)
    {
        PXDocument* doc = PXDocument::Instance();
        for (int i = 0; i < doc->GetContraptionCount(); ++i)
            if (doc->GetContraption(i)->GetName() == name) {
                const KWPatcherNode* node = form->Patcher().NodeOf(doc->GetContraption(i));
                return Global(QPoint(node->GetLeft() + 12, node->GetTop() + 8));
            }
        ADD_FAILURE() << "no node " << name;
        return {};
    }
    // Clicks a menu bar title; the menu stays open.
    void OpenMenu(QMenu* menu)
    {
        QMenuBar* bar = form->menuBar();
        Click(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 3000));
    }
    QString Message() const { return form->StatusBar->PanelText(kMessagePanel); }

    // The main window with the status bar, for a person to look at.
    void Screenshot(const char* name) { SaveScreenOver(*form, name); }

    XTestInput x;
    TMainForm* form = nullptr;
    KWPatcherPanel* panel = nullptr;
};

}  // namespace

TEST_F(MainWindowCommandsOnXvfb, StatusBarSaysWhyAudioThatIsOnPlaysNothingUntilTheReasonGoes)
{
    const int nullAudio = NullAudioDevice();
    ASSERT_GT(nullAudio, 0);
    struct Case {
        const char* name;
        int device;               // SoundOut's device in the settings
        bool soundOutFirst;       // the patch has a SoundOut before audio goes on
        bool byPlay;              // Play starts the audio, else Enable Audio
        QString message;
    };
    const Case cases[] = {
        {"status-no-soundout", nullAudio, false, false,
         "Audio is on, but the patch has no SoundOut: nothing is played."},
        {"status-no-device", 0, true, true,
         "Audio is on, but SoundOut has no device: choose one in Edit > Settings (F4)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.device);
        if (HasFatalFailure()) return;
        if (c.soundOutFirst) Insert({60, 160}, "Input / Output", "SoundOut");
        EXPECT_TRUE(Message().isEmpty()) << "audio off: nothing to say";

        Click(Centre(c.byPlay ? form->PlayToolButton : form->EnableAudioToolButton));
        ASSERT_TRUE(RealTimeEngine->IsRunning());
        EXPECT_TRUE(form->EnableAudioToolButton->Down());
        EXPECT_FALSE(RealTimeEngine->WaveStream.IsActive());
        EXPECT_EQ(Message(), c.message);
        QTest::qWait(200);
        Screenshot(c.name);

        // The reason goes: a SoundOut on a device comes into the patch, or audio goes off.
        if (c.soundOutFirst)
            Click(Centre(form->EnableAudioToolButton));
        else
            Insert({60, 160}, "Input / Output", "SoundOut");
        EXPECT_TRUE(Message().isEmpty()) << Message().toStdString();
        EXPECT_EQ(RealTimeEngine->WaveStream.IsActive(), RealTimeEngine->IsRunning());

        RealTimeEngine->Stop();
        CloseMainWindowWithoutSaving();
    }
}

TEST_F(MainWindowCommandsOnXvfb, MidiControllersButtonAndItemAgreeWithoutADevice)
{
    Start(NullAudioDevice(), false);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(RealTimeEngine->CanEnableMidiControllers());

    // Before the Control menu was ever opened.
    EXPECT_FALSE(form->EnableMidiControllersToolButton->isEnabled());
    EXPECT_FALSE(form->EnableMIDIControllersItem->isEnabled());
    Click(Centre(form->EnableMidiControllersToolButton));
    EXPECT_FALSE(RealTimeEngine->IsMidiControllersOpen());
    EXPECT_FALSE(form->EnableMidiControllersToolButton->Down());

    OpenMenu(form->ControlMenu);
    EXPECT_FALSE(form->EnableMIDIControllersItem->isEnabled());
    EXPECT_FALSE(form->EnableMIDIControllersItem->isChecked());
    EXPECT_FALSE(form->ChaseSyncItem->isEnabled());
    Screenshot("midi-without-device");
    Escape();
    EXPECT_FALSE(form->EnableMidiControllersToolButton->isEnabled());
}

TEST_F(MainWindowCommandsOnXvfb, OneClickOnEmptyPatcherSpaceClearsTheSelectionWhereverTheFocusWas)
{
    Start(NullAudioDevice());
    if (HasFatalFailure()) return;
    Insert({30, 40}, "Signal Generators", "TestGen");
    DoubleClick(OnNode("TestGen_1"));
    auto* frequency = form->ScrollBox->findChild<KWNumberEdit*>("FrequencyEdit");
    ASSERT_NE(frequency, nullptr) << "the double click opened TestGen's window";

    // The focus in the window's frequency edit, then in the toolbar's tempo edit.
    for (QWidget* elsewhere : {static_cast<QWidget*>(frequency->Editor()), static_cast<QWidget*>(form->TempoNumberEdit->Editor())}) {
        SCOPED_TRACE(elsewhere->parentWidget()->objectName().toStdString());
        Click(OnNode("TestGen_1"));
        ASSERT_EQ(panel->GetSelectedNodeCount(), 1);
        Click(Centre(elsewhere));
        ASSERT_TRUE(elsewhere->hasFocus());
        ASSERT_EQ(panel->GetSelectedNodeCount(), 1) << "kept, but shown unselected while the patcher has no focus";

        Click(Global({60, 250}));
        EXPECT_TRUE(panel->hasFocus());
        EXPECT_EQ(panel->GetSelectedNodeCount(), 0) << "one click cleared it";
        EXPECT_FALSE(form->CopyItem->isEnabled());
    }
}

TEST_F(MainWindowCommandsOnXvfb, EditCommandsFollowTheSelectionAndTheFocusedControlAsTheyChange)
{
    Start(NullAudioDevice());
    if (HasFatalFailure()) return;
    Insert({30, 40}, "Signal Generators", "TestGen");
    QGuiApplication::clipboard()->clear();

    // Nothing selected, then a right click selects the node and its popup is dismissed: Ctrl+C
    // copies it.
    Click(Global({60, 250}));
    ASSERT_EQ(panel->GetSelectedNodeCount(), 0);
    Click(OnNode("TestGen_1"), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
    Escape();
    ASSERT_EQ(panel->GetSelectedNodeCount(), 1);
    EXPECT_TRUE(form->CopyItem->isEnabled());
    Chord(XK_c);
    EXPECT_TRUE(form->ClipboardHasPatch()) << "Ctrl+C copied the node the right click selected";

    // The tempo edit takes the focus by a click, then its text is selected by a double click: Cut
    // and Copy offer themselves (buttons too) as the selection appears.
    QLineEdit* tempo = form->TempoNumberEdit->Editor();
    Click(Centre(tempo));
    ASSERT_TRUE(tempo->hasFocus());
    tempo->deselect();
    QTest::qWait(50);
    EXPECT_FALSE(form->CopyToolButton->isEnabled());
    DoubleClick(Centre(tempo));
    ASSERT_TRUE(tempo->hasSelectedText());
    EXPECT_TRUE(form->CopyToolButton->isEnabled());
    EXPECT_TRUE(form->CutToolButton->isEnabled());
    Chord(XK_c);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tempo->selectedText());

    // A radio button of TestGen's window has the focus: with text on the clipboard there is still
    // nothing to paste into, select or cut there, and the items say so.
    DoubleClick(OnNode("TestGen_1"));
    auto* sine = form->ScrollBox->findChild<QRadioButton*>("SineRadioButton");
    ASSERT_NE(sine, nullptr);
    Click(Centre(sine));
    ASSERT_TRUE(sine->hasFocus());
    ASSERT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_FALSE(form->PasteItem->isEnabled());
    EXPECT_FALSE(form->PasteToolButton->isEnabled());
    EXPECT_FALSE(form->SelectAllItem->isEnabled());
    EXPECT_FALSE(form->CutItem->isEnabled());
}
