// The main window's patch editing, File, Edit and Control commands on the real TMainForm.
#include <gtest/gtest.h>

#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "DQDynSigContext.h"
#include "KWHelp.h"
#include "KWMeter.h"
#include "KWMidiInput.h"
#include "KWNullAudio.h"
#include "KWNumberEdit.h"
#include "KWPatcherConnection.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "PXContraption.h"
#include "PXContraptionMaker.h"
#include "PXDocument.h"
#include "PXMainWindowHost.h"
#include "PXPatcherSync.h"
#include "PXTestSignalGenerator.h"
#include "PXWindowGuards.h"
#include "TContraptionForm.h"
#include "TExportAsWaveForm.h"
#include "TNotesForm.h"
#include "TStatusBar.h"
#include "TPatternedScrollBox.h"
#include "TToolbarButton.h"
#include "TempDir.h"

namespace {

// A filter with one inlet and one outlet, so that groups of two can be wired and copied.
struct PassProcessor : DQSignalProcessor {
    PassProcessor() : DQSignalProcessor(nullptr, 1, 1) {}
    // Process copies the inlet's signal to the outlet unchanged, so wiring and copying can be
    // tested without any real signal work.
    void Process() noexcept override { OutletBuffer(0).Copy(InletSignal(0)); }
};
PXFormlessContraptionMakerTemplate<PassProcessor> passMaker("Pass", "Filters", 0);
// A second maker of the same processor whose type name holds a blank, so that clipboard text and
// saved files are checked with a name that contains a space.
PXFormlessContraptionMakerTemplate<PassProcessor> blankMaker("Pass Band", "Filters", 0);

// Registers the program's own contraption types first and then the two test makers; the fixture's
// TypeList hands this to the document so that "Pass" and "Pass Band" can be inserted by name.
void EditingTypes(PXContraptionFactory& factory)
{
    PXRegisterContraptionTypes(factory);
    factory.RegisterMaker(&passMaker);
    factory.RegisterMaker(&blankMaker);
}

// Looks up the maker's index by its type name; Insert passes that index to the patcher.
int MakerIndex(const char* type) { return PXDocument::Instance()->FindMakerIndex(type); }

// Only actions that carry a submenu and whose text matches exactly are considered; returns nullptr
// when none matches.
QMenu* SubmenuOf(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == caption) return a->menu();
    return nullptr;
}

// Matches any action of the menu by exact text, with or without a submenu; returns nullptr when
// none matches.
QAction* ItemOf(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

class PatchEditing : public MainWindowTest {
protected:
    PXContraptionFactory::TypeList TypeList() override { return EditingTypes; }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The null audio hooks are reset before the window starts, so failures queued by an
        // earlier test cannot reach this one.
        KWNullAudio::ResetHooks();
        StartShown();
        doc = PXDocument::Instance();
        panel = form->PatcherPanel;
        // The edit commands act on the focused widget, as the Notes memo test shows, so the window
        // is activated and the patcher panel takes focus before any test runs.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        panel->setFocus();
        // Processing events lets the focus change arrive before the assertion checks it.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), panel);
    }
    void TearDown() override
    {
        // Several tests leave audio on, so the engine is stopped before the hooks are reset and
        // the base fixture tears the window down.
        if (RealTimeEngine) RealTimeEngine->Stop();
        KWNullAudio::ResetHooks();
        MainWindowTest::TearDown();
    }
    PXContraption* Insert(const char* type, int x, int y)
    {
        // Inserting through the patcher adds the contraption to both the document and the panel;
        // the result is nullptr when the insert is refused, as for a second SoundIn.
        return form->Patcher().Insert(MakerIndex(type), QPoint(x, y));
    }
    PXContraption* Named(const std::string& name) const
    {
        // A linear search by name; nullptr when no contraption has it.
        for (int i = 0; i < doc->GetContraptionCount(); ++i)
            if (doc->GetContraption(i)->GetName() == name) return doc->GetContraption(i);
        return nullptr;
    }
    QPoint Position(const PXContraption* c) const
    {
        int x = 0, y = 0;
        c->GetPosition(x, y);
        return {x, y};
    }
    // Every connection of the document as "source:outlet>target:inlet", sorted.
    std::multiset<std::string> DocumentConnections() const
    {
        // Connections are read from each target contraption, which records its source and outlet;
        // the multiset keeps duplicates, so a doubled connection would show up in comparisons.
        std::multiset<std::string> all;
        for (int i = 0; i < doc->GetContraptionCount(); ++i) {
            PXContraption* t = doc->GetContraption(i);
            for (int c = 0; c < t->GetConnectionCount(); ++c) {
                const auto k = t->GetConnection(c);
                all.insert(k.source->GetName() + ":" + std::to_string(k.sourceOutlet) + ">" + t->GetName() + ":" +
                           std::to_string(k.inlet));
            }
        }
        return all;
    }
    std::multiset<std::string> PanelConnections() const
    {
        // Builds the same "source:outlet>target:inlet" strings from the panel, whose nodes point
        // at their contraptions through Data, so comparing with DocumentConnections shows whether
        // panel and document are in step.
        std::multiset<std::string> all;
        for (int i = 0; i < panel->GetConnectionCount(); ++i) {
            const KWPatcherConnection* k = panel->GetConnection(i);
            all.insert(static_cast<PXContraption*>(k->Source->Data)->GetName() + ":" + std::to_string(k->Outlet) + ">" +
                       static_cast<PXContraption*>(k->Destination->Data)->GetName() + ":" + std::to_string(k->Inlet));
        }
        return all;
    }
    void Select(std::initializer_list<PXContraption*> contraptions)
    {
        // Replaces the selection with the given nodes in the given order; the first one becomes
        // selected node 0, which Help uses.
        panel->ClearSelection();
        for (PXContraption* c : contraptions) panel->AddNodeToSelection(form->Patcher().NodeOf(c));
    }
    void Connect(PXContraption* a, int outlet, PXContraption* b, int inlet)
    {
        // The document is wired first and must accept the connection; ASSERT_TRUE inside this void
        // helper only returns from the helper, leaving the panel unwired on failure.
        ASSERT_TRUE(doc->Connect(a, outlet, b, inlet));
        panel->AddConnection(form->Patcher().NodeOf(a), outlet, form->Patcher().NodeOf(b), inlet);
    }

    PXDocument* doc = nullptr;
    KWPatcherPanel* panel = nullptr;
};

}  // namespace

TEST_F(PatchEditing, TheWindowHostIsInstalledWithThePatternedPropertiesPane)
{
    ASSERT_EQ(ContraptionWindowHost(), &form->WindowHost());
    EXPECT_EQ(ContraptionWindowPane(), form->ScrollBox);
    EXPECT_FLOAT_EQ(form->ScrollBox->TileShiftPercent(), 50.0f);
    EXPECT_FALSE(form->ScrollBox->Tile().isNull());
    EXPECT_EQ(ContraptionWindowEngine(), RealTimeEngine);
    // Without a handler an action is not offered; the program connects the parameter menu's
    // dialogs at start-up, and the main window its automation pane.
    PXMainWindowHost& host = form->WindowHost();
    // std::exchange takes the program's handler out and leaves nullptr, so CanDo reports the
    // action as not offered; the handler is put back at once so that the rest of the test and the
    // teardown see the program's own.
    const auto setValue = std::exchange(host.SetValueDialog, nullptr);
    EXPECT_FALSE(host.CanDo(PXContraptionWindowHost::Action::SetValue));
    // Any handler at all makes the action available; this stub accepts every call.
    host.SetValueDialog = [](PXContraption&, int) { return true; };
    EXPECT_TRUE(host.CanDo(PXContraptionWindowHost::Action::SetValue));
    host.SetValueDialog = setValue;
    EXPECT_TRUE(host.CanDo(PXContraptionWindowHost::Action::Automate));
    // The automation channel adder is taken out and restored in the same way.
    const auto adder = std::exchange(host.AutomationChannelAdder, nullptr);
    EXPECT_FALSE(host.CanDo(PXContraptionWindowHost::Action::Automate));
    host.AutomationChannelAdder = adder;
    // A window opened from the patcher lives in the properties pane.
    PXContraption* gen = Insert("TestGen", 10, 10);
    Select({gen});
    // Edit opens the selected contraption's window, and the check below confirms that its parent
    // is the scroll box's contents widget.
    form->PatcherEditItemClick();
    ASSERT_NE(gen->GetFormState().form, nullptr);
    EXPECT_EQ(dynamic_cast<TContraptionForm*>(gen->GetFormState().form)->parentWidget(), form->ScrollBox->Contents());
}

TEST_F(PatchEditing, PopupsFollowTheSelectionAndTheMakers)
{
    PXContraption* in = Insert("SoundIn", 10, 10);
    ASSERT_NE(in, nullptr);
    // A second SoundIn is refused, and the count stays at one.
    EXPECT_EQ(Insert("SoundIn", 50, 50), nullptr) << "a second SoundIn is refused";
    EXPECT_EQ(doc->GetContraptionCount(), 1);
    PXContraption* gen = Insert("TestGen", 100, 10);

    panel->ClearSelection();
    // A right click with nothing selected picks the no-object popup and records the click position
    // for later inserts.
    form->PatcherPanelMouseDown(Qt::RightButton, 300, 200);
    EXPECT_EQ(QPoint(form->popupX, form->popupY), QPoint(300, 200));
    EXPECT_EQ(panel->PopupMenu, form->PatcherNoObjectPopup);
    QMenu* io = SubmenuOf(form->PatcherNewItem, "Input / Output");
    // The SoundIn item is disabled because the document already has one, while SoundOut and
    // TestGen stay available.
    EXPECT_FALSE(ItemOf(io, "SoundIn")->isEnabled());
    EXPECT_TRUE(ItemOf(io, "SoundOut")->isEnabled());
    EXPECT_TRUE(ItemOf(SubmenuOf(form->PatcherNewItem, "Signal Generators"), "TestGen")->isEnabled());
    QApplication::clipboard()->setText("just text");
    // The popup is opened again after the clipboard changes so that Paste's state is worked out
    // anew; plain text is not patch text, so Paste stays disabled.
    form->PatcherPanelMouseDown(Qt::RightButton, 300, 200);
    EXPECT_FALSE(form->PatcherPasteItem->isEnabled());
    EXPECT_FALSE(doc->Connect(in, 0, gen, 0)) << "TestGen has no inlet";
}

TEST_F(PatchEditing, ObjectPopupWithAConnectionOrNodesSelected)
{
    PXContraption* gen = Insert("TestGen", 10, 10);
    PXContraption* out = Insert("SoundOut", 10, 100);
    Connect(gen, 0, out, 0);
    panel->ClearSelection();
    // With only a connection selected, the object popup offers Delete and nothing that needs a
    // node.
    panel->SelectConnection(panel->GetConnection(0));
    form->PatcherPanelMouseDown(Qt::RightButton, 400, 300);
    EXPECT_EQ(panel->PopupMenu, form->PatcherObjectPopup);
    EXPECT_FALSE(form->PatcherCopyItem->isEnabled());
    EXPECT_FALSE(form->PatcherCutItem->isEnabled());
    EXPECT_FALSE(form->PatcherHelpItem->isEnabled());
    EXPECT_FALSE(form->PatcherEditItem->isEnabled());
    EXPECT_TRUE(form->PatcherDeleteItem->isEnabled());
    // Deleting the selected connection removes it from the document and from the panel.
    form->PatcherDeleteItemClick();
    EXPECT_TRUE(DocumentConnections().empty());
    EXPECT_EQ(panel->GetConnectionCount(), 0);

    Select({gen});
    form->PatcherPanelMouseDown(Qt::RightButton, 10, 10);
    EXPECT_TRUE(form->PatcherCopyItem->isEnabled());
    EXPECT_TRUE(form->PatcherHelpItem->isEnabled());
    EXPECT_TRUE(form->PatcherEditItem->isEnabled());
    // Edit with several selected opens every window.
    Select({gen, out});
    // Edit opens a window for each selected contraption, not only the first.
    form->PatcherEditItemClick();
    EXPECT_NE(gen->GetFormState().form, nullptr);
    EXPECT_NE(out->GetFormState().form, nullptr);

    // Help opens the topic of the first selected node's type; none selected opens nothing.
    TempDir dir;
    // A temporary help directory holds a single topic file; the test viewer records each path it
    // is asked to show instead of showing anything.
    std::filesystem::create_directories(dir.path() + "/help");
    std::ofstream(dir.path() + "/help/1002.html") << "<html></html>";
    std::vector<std::string> opened;
    KWSetHelpDirectory(dir.path() + "/help");
    KWSetHelpViewer([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    // The first Help runs with gen selected; the second runs with nothing selected and must open
    // nothing, so exactly one path is recorded.
    form->PatcherHelpItemClick();
    panel->ClearSelection();
    form->PatcherHelpItemClick();
    // The viewer is cleared before the test ends because it captures the local vector by
    // reference.
    KWSetHelpViewer(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{dir.path() + "/help/1002.html"});
}

TEST_F(PatchEditing, DeletingANodeDisconnectsFirstAndRemovesAutomationRowsOutsideTheGraphLock)
{
    PXContraption* a = Insert("Pass", 10, 10);
    PXContraption* b = Insert("Pass", 10, 100);
    PXContraption* c = Insert("Pass", 100, 100);
    PXContraption* d = Insert("Pass", 100, 200);
    // The graph is a into b, then b into both c and d, so deleting b has three connections to
    // undo.
    Connect(a, 0, b, 0);
    Connect(b, 0, c, 0);
    Connect(b, 0, d, 0);
    std::vector<std::string> removed;
    bool lockFree = false;
    // The hook is called with each contraption whose automation rows go, and it records whether
    // the graph lock is free at that moment.
    form->OnRemoveAutomationRows = [&](PXContraption& gone) {
        removed.push_back(gone.GetName());
        // Another thread (the audio thread) can take the graph lock meanwhile.
        lockFree = std::async(std::launch::async, [&] {
                       auto& lock = doc->GetContext()->GetLock();
                       if (!lock.try_lock()) return false;
                       lock.unlock();
                       return true;
                   }).get();
    };
    Select({b});
    form->PatcherDeleteItemClick();
    // Only the deleted Pass_2 loses its rows, and the lock was free while they went.
    EXPECT_EQ(removed, std::vector<std::string>{"Pass_2"});
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(Named("Pass_2"), nullptr);
    EXPECT_TRUE(DocumentConnections().empty());
    EXPECT_EQ(panel->GetConnectionCount(), 0);
    // Nodes a, c and d remain on the panel, with no connections left between them.
    EXPECT_EQ(panel->GetNodeCount(), 3);
}

TEST_F(PatchEditing, CopyTwoConnectedAndAThirdThenPasteTwiceCascades)
{
    PXContraption* a = Insert("Pass", 40, 60);
    PXContraption* b = Insert("Pass", 40, 140);
    PXContraption* c = Insert("TestGen", 160, 60);
    Connect(a, 0, b, 0);
    Select({a, b, c});
    // Copy uses the group's top-left corner (40, 60) and leaves the next paste offset at corner
    // plus 25, which is (65, 85).
    form->CopyItemClick();
    EXPECT_TRUE(form->ClipboardHasPatch());
    EXPECT_EQ(form->PasteOffset(), QPoint(65, 85)) << "Copy leaves the offset 25 beyond the group's corner";
    // Each paste moves the offset on by 25: the first paste puts the group at (65, 85), the second
    // at (90, 110), which makes 3 + 3 + 3 = 9 contraptions.
    form->PasteItemClick();
    form->PasteItemClick();
    ASSERT_EQ(doc->GetContraptionCount(), 9);
    // The first paste at +25, the second at +50; names are the lowest free numbers.
    EXPECT_EQ(Position(Named("Pass_3")), QPoint(65, 85));
    // Pass_4 is b moved by 25, from (40, 140) to (65, 165); Pass_5 and TestGen_3 come from the
    // second paste, at +50.
    EXPECT_EQ(Position(Named("Pass_4")), QPoint(65, 165));
    EXPECT_EQ(Position(Named("TestGen_2")), QPoint(185, 85));
    EXPECT_EQ(Position(Named("Pass_5")), QPoint(90, 110));
    EXPECT_EQ(Position(Named("TestGen_3")), QPoint(210, 110));
    // Every pasted pair keeps its internal connection under its new names, and nothing connects
    // the copies to the originals.
    EXPECT_EQ(DocumentConnections(),
              (std::multiset<std::string>{"Pass_1:0>Pass_2:0", "Pass_3:0>Pass_4:0", "Pass_5:0>Pass_6:0"}));
    EXPECT_EQ(PanelConnections(), DocumentConnections());
    // The pasted group is the selection, its nodes where the contraptions say.
    ASSERT_EQ(panel->GetSelectedNodeCount(), 3);
    EXPECT_EQ(static_cast<PXContraption*>(panel->GetSelectedNode(0)->Data), Named("Pass_5"));
    EXPECT_EQ(QPoint(panel->GetSelectedNode(0)->GetLeft(), panel->GetSelectedNode(0)->GetTop()), QPoint(90, 110));
}

TEST_F(PatchEditing, CutAndPastePutsTheGroupBackUnderItsOwnNames)
{
    PXContraption* a = Insert("Pass", 40, 60);
    PXContraption* b = Insert("Pass Band", 80, 140);
    Connect(a, 0, b, 0);
    Select({a, b});
    // Cut removes the group from both the document and the panel.
    form->CutItemClick();
    EXPECT_EQ(doc->GetContraptionCount(), 0);
    EXPECT_EQ(panel->GetNodeCount(), 0);
    // Pasting after a cut puts the group back at its original positions, and the names Pass_1 and
    // Pass Band_1 are free again.
    form->PasteItemClick();
    ASSERT_EQ(doc->GetContraptionCount(), 2);
    EXPECT_EQ(Position(Named("Pass_1")), QPoint(40, 60));
    ASSERT_NE(Named("Pass Band_1"), nullptr) << "a name with a blank survives the clipboard";
    EXPECT_EQ(Position(Named("Pass Band_1")), QPoint(80, 140));
    EXPECT_EQ(DocumentConnections(), (std::multiset<std::string>{"Pass_1:0>Pass Band_1:0"}));
}

TEST_F(PatchEditing, TakenNamesGetTheLowestFreeNumbersAndConnectionsFollow)
{
    // Three Pass contraptions are numbered 1, 2 and 3 in the order of insertion.
    PXContraption* a = Insert("Pass", 10, 10);   // Pass_1
    PXContraption* b = Insert("Pass", 10, 100);  // Pass_2
    Insert("Pass", 200, 10);                     // Pass_3
    Connect(a, 0, b, 0);
    Select({a, b});
    form->CopyItemClick();
    Select({Named("Pass_1")});
    // Clearing Pass_1 frees its number, while Pass_2 and Pass_3 stay taken.
    form->ClearItemClick();  // Pass_1 goes: its number is free again
    // The copy of Pass_1 takes the free number 1; the copy of Pass_2 finds 1, 2 and 3 taken and
    // becomes Pass_4, and the connection follows both new names.
    form->PasteItemClick();
    ASSERT_NE(Named("Pass_1"), nullptr);
    ASSERT_NE(Named("Pass_4"), nullptr);
    EXPECT_EQ(DocumentConnections(), (std::multiset<std::string>{"Pass_1:0>Pass_4:0"}));
    EXPECT_EQ(PanelConnections(), DocumentConnections());
}

TEST_F(PatchEditing, DamagedClipboardTextMakesWhatItCanAndNothingLeavesTheDocumentAlone)
{
    // The document must start unmodified, so that only a paste that makes something can mark it.
    ASSERT_FALSE(doc->IsModified());
    const struct {
        const char* what;
        const char* text;
        int made;
        size_t connections;
    } cases[] = {
        {"unknown type", "contraptions:\n\tNoSuchType\tX_1\t{ }\nconnections:\n\tX_1\t0\tX_1\t0\nend\n", 0, 0},
        {"only connections", "contraptions:\nconnections:\n\tPass_1\t0\tPass_2\t0\nend\n", 0, 0},
        {"a SoundOut, CR LF and no end", "contraptions:\r\n\tSoundOut\tSoundOut_1\r\n", 1, 0},
        {"indices out of range", "contraptions:\n\tPass\tA\n\tPass\tB\nconnections:\n\tA\t1\tB\t0\n\tA\t0\tB\t5\n"
                                 "\tA\t-1\tB\t0\n\tA\t0\tB\t0\nend\n", 2, 1},
    };
    int total = 0;
    for (const auto& c : cases) {
        const size_t before = DocumentConnections().size();
        // Paste returns the number of contraptions it made; connections are counted as the growth
        // of the document's set.
        const int made = form->Patcher().Paste(c.text, QPoint(0, 0));
        total += made;
        EXPECT_EQ(made, c.made) << c.what;
        EXPECT_EQ(DocumentConnections().size() - before, c.connections) << c.what;
        EXPECT_EQ(PanelConnections(), DocumentConnections()) << c.what;
        // The running total is used because the modified flag stays set once any earlier case has
        // made something.
        EXPECT_EQ(doc->IsModified(), total > 0) << c.what;
    }
}

TEST_F(PatchEditing, EveryTruncationOfCopiedTextKeepsPanelAndDocumentInStep)
{
    PXContraption* a = Insert("Pass", 10, 10);
    PXContraption* b = Insert("Pass Band", 10, 100);
    PXContraption* c = Insert("TestGen", 100, 10);
    Connect(a, 0, b, 0);
    Connect(c, 0, a, 0);
    Select({a, b, c});
    // Three contraptions are copied, with a into b and c into a, so the text has both contraption
    // and connection lines.
    form->CopyToClipboard();
    const std::string text = QApplication::clipboard()->text().toStdString();
    ASSERT_GT(text.size(), 100u);
    // Lengths 0, 7, 14 and so on up to the text's size cut the text at many points, inside names
    // as well as between lines.
    for (size_t length = 0; length <= text.size(); length += 7) {
        // The text cut short, and cut short with a byte in the middle turned into rubbish.
        std::string damaged = text.substr(0, length);
        for (int variant = 0; variant < 2; ++variant) {
            // The change is made in place, so variant 1 pastes the same prefix with its middle
            // byte replaced; an empty prefix is pasted unchanged both times.
            if (variant == 1 && !damaged.empty()) damaged[damaged.size() / 2] = '\x01';
            form->Patcher().Paste(damaged, QPoint(5, 5));
            // After every paste, however damaged the text, the panel must hold one node for each
            // contraption and the same connections as the document.
            ASSERT_EQ(panel->GetNodeCount(), doc->GetContraptionCount()) << length;
            ASSERT_EQ(PanelConnections(), DocumentConnections()) << length;
        }
    }
    // At the end every node's position must match its contraption's, whichever of the pastes made
    // it.
    for (int i = 0; i < panel->GetNodeCount(); ++i) {
        const KWPatcherNode* node = panel->GetNode(i);
        EXPECT_EQ(Position(static_cast<PXContraption*>(node->Data)), QPoint(node->GetLeft(), node->GetTop()));
    }
}

TEST_F(PatchEditing, PasteIntoTheNotesMemoPastesText)
{
    Insert("Pass", 10, 10);
    Select({Named("Pass_1")});
    // The copy puts patch text on the clipboard, which the patcher could paste.
    form->CopyItemClick();  // patch text on the clipboard
    ASSERT_TRUE(form->ClipboardHasPatch());
    form->ShowNotesWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(NotesForm));
    auto* memo = NotesForm->findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    NotesForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(NotesForm));
    memo->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), memo);
    // The edit controls are refreshed after the focus moves to the memo, so their states follow
    // the memo rather than the patcher.
    form->UpdateEditControls();
    EXPECT_TRUE(form->PasteItem->isEnabled());
    // With the memo focused, Paste inserts the clipboard as text into the memo, and the patch
    // keeps its single contraption.
    form->PasteItemClick();
    EXPECT_TRUE(memo->toPlainText().startsWith("contraptions:"));
    EXPECT_EQ(doc->GetContraptionCount(), 1) << "nothing pasted into the patch";
    // Select All, Copy, Clear and Undo act on the memo too.
    form->SelectAllItemClick();
    form->UpdateEditControls();
    EXPECT_TRUE(form->CutItem->isEnabled());
    // Clear empties the selected memo text, and Undo then brings it back.
    form->ClearItemClick();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    form->UpdateEditControls();
    EXPECT_TRUE(form->UndoItem->isEnabled());
    form->UndoItemClick();
    EXPECT_TRUE(memo->toPlainText().startsWith("contraptions:"));
}

TEST_F(PatchEditing, SaveAsNewReopenBringsThePatchBackUnmodifiedAndSavesTheSameBytes)
{
    TempDir dir;
    const std::string path = dir.path() + "/round trip.pxh";
    PXContraption* gen = Insert("TestGen", 30, 40);
    PXContraption* out = Insert("SoundOut", 60, 180);
    PXContraption* pass = Insert("Pass Band", 220, 90);
    Connect(gen, 0, pass, 0);
    Connect(pass, 0, out, 1);
    // The edit's value is set first and then its change handler is called, as a user's edit would
    // do, so the tempo reaches the document.
    form->TempoNumberEdit->SetValue(90);
    form->TempoNumberEditChange(90);
    // The handler picks the target path in the save dialog and accepts it, so Save As runs without
    // user input.
    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(d)->accept();
    });
    form->FileSaveAsItemClick();
    ASSERT_TRUE(std::filesystem::exists(path));
    // The window title comes from the file's name without its extension.
    EXPECT_EQ(form->windowTitle(), "round trip - Tessivox");
    std::ifstream first(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(first)), {});

    // New empties the patch and puts the saved file at the front of the recent files.
    form->FileNewItemClick();
    EXPECT_EQ(doc->GetContraptionCount(), 0);
    EXPECT_EQ(panel->GetNodeCount(), 0);
    EXPECT_EQ(form->windowTitle(), "Untitled - Tessivox");
    ASSERT_FALSE(form->RecentFiles().Entries().empty());
    EXPECT_EQ(form->RecentFiles().Entries().front(), path);

    // Reopening rebuilds document and panel from the file without marking the document modified.
    form->ReopenItemClick(path);
    EXPECT_FALSE(doc->IsModified()) << "the rebuild is no edit";
    ASSERT_EQ(panel->GetNodeCount(), 3);
    std::map<std::string, QPoint> nodes;
    for (int i = 0; i < panel->GetNodeCount(); ++i)
        nodes[panel->GetNode(i)->Caption.toStdString()] = {panel->GetNode(i)->GetLeft(), panel->GetNode(i)->GetTop()};
    // Nodes are keyed by caption; the SoundOut's caption has no number, while the other two keep
    // theirs.
    EXPECT_EQ(nodes, (std::map<std::string, QPoint>{
                         {"TestGen_1", {30, 40}}, {"SoundOut", {60, 180}}, {"Pass Band_1", {220, 90}}}));
    EXPECT_EQ(PanelConnections(), (std::multiset<std::string>{"TestGen_1:0>Pass Band_1:0", "Pass Band_1:0>SoundOut:1"}));
    EXPECT_EQ(PanelConnections(), DocumentConnections());
    EXPECT_DOUBLE_EQ(form->TempoNumberEdit->GetValue(), 90.0);
    EXPECT_EQ(form->windowTitle(), "round trip - Tessivox");

    // The document is marked modified so that Save writes again, and the bytes are compared with
    // the first save to show that nothing was lost or reordered.
    doc->SetModified();
    form->FileSaveItemClick();
    std::ifstream second(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), {}), saved);
}

TEST_F(PatchEditing, TransportOnTheNullDevice)
{
    RealTimeEngine->OutDevice.fill(0);
    RealTimeEngine->InDevice.fill(0);
    // All devices are set to index 0, and output channel 0 uses the last output device listed.
    RealTimeEngine->OutDevice[0] = static_cast<int>(RealTimeEngine->WaveStream.GetOutputDeviceNames().size()) - 1;
    PXContraption* gen = Insert("TestGen", 10, 10);
    PXContraption* out = Insert("SoundOut", 10, 100);
    Connect(gen, 0, out, 0);
    // A pipe on the SoundOut's right inlet, so in the evaluation order, counts the resets.
    struct ResetCounter : DQSignalProcessor {
        explicit ResetCounter(DQDynSigContext* c) : DQSignalProcessor(c, 0, 1) {}
        void Reset() noexcept override { ++resets; }
        void Process() noexcept override { OutletBuffer(0).Fill(0.0f); }
        std::atomic<int> resets{0};
    };
    ResetCounter* counter = nullptr;
    {
        // The counter is made with the document's context and wired to the SoundOut's inlet 1
        // while holding the graph lock, which keeps the graph from changing under a running
        // evaluation.
        std::lock_guard graph(doc->GetContext()->GetLock());
        counter = new ResetCounter(doc->GetContext());
        doc->GetContext()->Connect(counter, 0, out->GetSignalProcessor(), 1);
    }

    form->ShowTransportPosition(95);
    // Going from position 95 to 96 raises the first number by one and sets the second back to 1.
    EXPECT_EQ(form->TimecodePanel->text(), QString("1 \u00B7 4"));
    form->ShowTransportPosition(96);
    EXPECT_EQ(form->TimecodePanel->text(), QString("2 \u00B7 1"));

    // Play From Start rewinds the display, starts the clock and switches audio on if it was off.
    form->PlayFromStartToolButtonClick();
    EXPECT_EQ(form->TimecodePanel->text(), QString("1 \u00B7 1"));
    EXPECT_TRUE(doc->IsClockRunning());
    EXPECT_TRUE(RealTimeEngine->IsRunning()) << "Play From Start switches audio on";
    EXPECT_TRUE(form->PlayToolButton->Down());
    EXPECT_TRUE(form->EnableAudioToolButton->Down());
    // The clock is given up to five seconds to run past 24.
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc->GetClockPosition() > 24.0; }, 5000)) << "the clock runs";
    EXPECT_EQ(counter->resets.load(), 1) << "the song starts as an export does, every processor reset once";

    // Play From Start while playing stops without moving.
    form->PlayFromStartToolButtonClick();
    EXPECT_FALSE(doc->IsClockRunning());
    const double stoppedAt = doc->GetClockPosition();
    EXPECT_GT(stoppedAt, 24.0);
    // Play resumes from the stopped position, so the processors are not reset again.
    form->PlayToolButtonClick();
    EXPECT_TRUE(doc->IsClockRunning());
    form->StopToolButtonClick();
    EXPECT_FALSE(doc->IsClockRunning());
    EXPECT_FALSE(form->PlayToolButton->Down());
    EXPECT_EQ(counter->resets.load(), 1) << "Play goes on where the song stopped";
    // The go-to-start button sets the clock back to 0 and the display to its first position.
    form->GTSToolButtonClick();
    EXPECT_EQ(doc->GetClockPosition(), 0.0);
    EXPECT_EQ(form->TimecodePanel->text(), QString("1 \u00B7 1"));
    // Play at the song's start plays it from the start.
    form->PlayToolButtonClick();
    // At position 0, Play starts the song from the start, which resets every processor a second
    // time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->resets.load() == 2; }, 5000));
    form->StopToolButtonClick();
    {
        // The counter is deleted under the graph lock, as it was made and connected under it.
        std::lock_guard graph(doc->GetContext()->GetLock());
        delete counter;
    }

    // A tempo change reaches the document and marks it modified.
    form->TempoNumberEditChange(150);
    EXPECT_NEAR(doc->GetTempo(), 150.0, 1e-9);
    EXPECT_TRUE(doc->IsModified());

    // Enable Audio toggles audio off again, and the menu item and tool button follow.
    form->EnableAudioItemClick();
    EXPECT_FALSE(RealTimeEngine->IsRunning());
    EXPECT_FALSE(form->EnableAudioToolButton->Down());
    EXPECT_FALSE(form->EnableAudioItem->isChecked());
}

TEST_F(PatchEditing, AFailedEngineStartIsReportedOnceAndLeavesAudioOff)
{
    RealTimeEngine->OutDevice.fill(0);
    RealTimeEngine->OutDevice[0] = static_cast<int>(RealTimeEngine->WaveStream.GetOutputDeviceNames().size()) - 1;
    Insert("TestGen", 10, 10);
    Insert("SoundOut", 10, 100);
    // The null audio backend is told to fail on the output side, so the engine's start fails.
    KWNullAudio::SetQueueFailure(KWAudioDirection::Output, 5);
    std::atomic<int> boxes{0};
    QString text;
    QTimer closer;
    // A timer polls every 5 ms for visible message boxes, counts them and accepts each, so the
    // modal report cannot block the test.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++boxes;
                text = box->text();
                box->accept();
            }
    });
    closer.start(5);
    form->EnableAudioItemClick();
    QApplication::processEvents();
    closer.stop();
    // The failure is reported exactly once, with a non-empty text, and audio and its controls stay
    // off.
    EXPECT_EQ(boxes.load(), 1);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(RealTimeEngine->IsRunning());
    EXPECT_FALSE(form->EnableAudioToolButton->Down());
    EXPECT_FALSE(form->EnableAudioItem->isChecked());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
}

TEST_F(PatchEditing, ExportRestartsTheEngineHoweverTheDialogEnds)
{
    RealTimeEngine->OutDevice.fill(0);
    RealTimeEngine->OutDevice[0] = static_cast<int>(RealTimeEngine->WaveStream.GetOutputDeviceNames().size()) - 1;
    Insert("TestGen", 10, 10);
    // Without a SoundOut, the shortcut's export shows nothing.
    bool shown = false;
    // The single shot runs once the event loop turns, checks whether the export dialog appeared
    // and cancels it if it did.
    QTimer::singleShot(0, [&] {
        shown = ExportAsWaveForm->isVisible();
        if (shown) ExportAsWaveForm->CancelButtonClick();
    });
    form->ExportAsWaveItem->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    Insert("SoundOut", 10, 100);
    // Opening the File menu refreshes its items, so Export now sees the SoundOut.
    form->FileMenuClick();
    EXPECT_TRUE(form->ExportAsWaveItem->isEnabled());
    // The engine is running when the export starts, so the test can see it stopped during the
    // dialog and started again afterwards.
    ASSERT_TRUE(RealTimeEngine->Start());
    bool ranStopped = false;
    WhenOpen<TExportAsWaveForm>([&](TExportAsWaveForm* dialog) {
        ranStopped = !RealTimeEngine->IsRunning();
        dialog->CancelButtonClick();
    });
    // The dialog is cancelled, and the engine still runs again and the wait cursor is gone.
    form->ExportAsWaveItemClick();
    EXPECT_TRUE(ranStopped);
    EXPECT_TRUE(RealTimeEngine->IsRunning());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PatchEditing, EditStatesFollowThePatcherSelectionAndTheClipboard)
{
    PXContraption* gen = Insert("TestGen", 10, 10);
    PXContraption* out = Insert("SoundOut", 10, 100);
    Connect(gen, 0, out, 0);
    QApplication::clipboard()->setText("plain words");
    // The states are read in this order: Cut and Copy items, Cut and Copy buttons, Clear, Paste
    // item, Paste button, Select All.
    const auto states = [&] {
        return std::vector<bool>{form->CutItem->isEnabled(),   form->CopyItem->isEnabled(),
                                 form->CutToolButton->isEnabled(), form->CopyToolButton->isEnabled(),
                                 form->ClearItem->isEnabled(), form->PasteItem->isEnabled(),
                                 form->PasteToolButton->isEnabled(), form->SelectAllItem->isEnabled()};
    };
    // Patcher focused, nothing selected: nothing to cut, copy or clear; text is no patch.
    panel->ClearSelection();
    form->UpdateEditControls();
    // With nothing selected only Select All is enabled, and plain clipboard text does not enable
    // Paste.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false, false, false, true}));
    // A selected connection can be cleared, not copied.
    panel->SelectConnection(panel->GetConnection(0));
    form->UpdateEditControls();
    // A selected connection can only be cleared.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, true, false, false, true}));
    // Clear deletes the connection in the document too.
    form->ClearItemClick();
    EXPECT_TRUE(DocumentConnections().empty());
    // A selected node: cut, copy and clear; after Copy, Paste.
    Select({gen});
    form->UpdateEditControls();
    // A selected node enables Cut, Copy and Clear; Paste waits for patch text on the clipboard.
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, false, false, true}));
    form->CopyItemClick();
    // Copy refreshes the states itself, with no call to UpdateEditControls.
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, true, true, true}));
    // Redo does nothing; Undo has no patch edit to take back.
    const int count = doc->GetContraptionCount();
    form->RedoItemClick();
    form->UndoItemClick();
    EXPECT_EQ(doc->GetContraptionCount(), count);
    EXPECT_FALSE(form->UndoItem->isEnabled());
    // Select All selects every node; the toolbar's Paste runs the Paste command.
    form->SelectAllItemClick();
    EXPECT_EQ(panel->GetSelectedNodeCount(), 2);
    // The toolbar's Paste pastes the copied TestGen, adding one contraption.
    form->PasteToolButton->OnClick(form->PasteToolButton);
    EXPECT_EQ(doc->GetContraptionCount(), count + 1) << "the copied TestGen";
}

TEST_F(PatchEditing, FileMenuStatesSaveRevertAndReopen)
{
    TempDir dir;
    const std::string path = dir.path() + "/states.pxh";
    form->FileMenuClick();
    // An untitled document can be saved, but Revert has no file to go back to.
    EXPECT_TRUE(form->FileSaveItem->isEnabled()) << "an untitled document can be saved";
    EXPECT_FALSE(form->FileRevertItem->isEnabled());
    // Export as wave stays disabled until the document has a SoundOut.
    EXPECT_FALSE(form->ExportAsWaveItem->isEnabled()) << "no SoundOut";
    Insert("SoundOut", 40, 150);
    form->FileMenuClick();
    EXPECT_TRUE(form->ExportAsWaveItem->isEnabled());

    WhenOpen<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(d)->accept();
    });
    form->FileSaveAsItemClick();
    form->FileMenuClick();
    EXPECT_FALSE(form->FileSaveItem->isEnabled()) << "saved and unchanged";
    EXPECT_FALSE(form->FileRevertItem->isEnabled());

    // A change, then Revert: the patcher shows the file again and the document is unchanged.
    Insert("TestGen", 200, 20);
    form->FileMenuClick();
    EXPECT_TRUE(form->FileSaveItem->isEnabled());
    EXPECT_TRUE(form->FileRevertItem->isEnabled());
    // Revert asks for confirmation, and the handler answers Yes.
    WhenOpen<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    form->FileRevertItemClick();
    EXPECT_FALSE(doc->IsModified());
    ASSERT_EQ(panel->GetNodeCount(), 1);
    // After Revert the panel again shows only the saved SoundOut.
    EXPECT_EQ(panel->GetNode(0)->Caption, "SoundOut");
    EXPECT_EQ(doc->GetContraptionCount(), 1);

    // New puts the file on the Reopen submenu; its item opens it again.
    form->FileNewItemClick();
    EXPECT_EQ(panel->GetNodeCount(), 0);
    form->FileMenuClick();
    EXPECT_TRUE(form->FileReopenItem->menuAction()->isEnabled());
    ASSERT_FALSE(form->FileReopenItem->actions().isEmpty());
    QAction* first = form->FileReopenItem->actions().front();
    // Each Reopen item is captioned with a mnemonic number and the full path, starting at 0.
    EXPECT_EQ(first->text(), QString::fromStdString("&0 " + path));
    first->trigger();
    EXPECT_EQ(form->windowTitle(), "states - Tessivox");
    ASSERT_EQ(panel->GetNodeCount(), 1);
    // Reopening from the submenu restores the node at its saved position.
    EXPECT_EQ(QPoint(panel->GetNode(0)->GetLeft(), panel->GetNode(0)->GetTop()), QPoint(40, 150));
}

// The program's forms with the test MIDI input listed, so that the Control menu has inputs to open.
class PatchEditingWithMidi : public PatchEditing {
protected:
    void SetUp() override
    {
        // The test MIDI input is enabled before the base SetUp, so that it is listed once the
        // window and engine start.
        KWMidiTestInput::Enable(true);
        PatchEditing::SetUp();
    }
    void TearDown() override
    {
        // MIDI controllers and sync input are closed before the base teardown stops the engine;
        // the test input is disabled only after that.
        if (RealTimeEngine) {
            RealTimeEngine->CloseMidiControllers();
            RealTimeEngine->CloseSyncInput();
        }
        PatchEditing::TearDown();
        KWMidiTestInput::Enable(false);
    }
};

TEST_F(PatchEditingWithMidi, ControlMenuOpensTheInputsAndAudioOffKeepsTheMetersClear)
{
    TRealTimeEngine& engine = *RealTimeEngine;
    // Index -1 for both means that no MIDI input is chosen, so the controller and sync items stay
    // disabled.
    engine.SetMidiDevices(-1, -1);
    form->ControlMenuClick();
    EXPECT_TRUE(form->EnableAudioItem->isEnabled());
    EXPECT_FALSE(form->EnableMIDIControllersItem->isEnabled()) << "no input chosen";
    EXPECT_FALSE(form->ChaseSyncItem->isEnabled());
    // The test input is the last one listed.
    const int test = static_cast<int>(engine.GetMidiInputDeviceNames().size()) - 1;
    ASSERT_GE(test, 0);
    engine.SetMidiDevices(test, test);
    form->ControlMenuClick();
    EXPECT_TRUE(form->EnableMIDIControllersItem->isEnabled());
    EXPECT_TRUE(form->ChaseSyncItem->isEnabled());

    // Controllers on with audio off: the meter-and-clock timer runs, the meters stay clear.
    form->SoundOutMeter->SetValues(0, 0.5f);
    form->StatusBar->SetPanelText(0, "CPU Load: 1.00");
    // With audio off, opening the controllers starts the meter-and-clock timer but not the CPU
    // load timer, and it clears both the meter and the status text.
    form->EnableMIDIControllersItem->trigger();
    EXPECT_TRUE(engine.IsMidiControllersOpen());
    EXPECT_TRUE(form->EnableMIDIControllersItem->isChecked());
    EXPECT_TRUE(form->EnableMidiControllersToolButton->Down());
    EXPECT_TRUE(form->MeterAndClockUpdate->isActive());
    EXPECT_FALSE(form->CPULoadUpdate->isActive());
    EXPECT_EQ(form->SoundOutMeter->GetValues(0), 0.0f);
    EXPECT_TRUE(form->StatusBar->PanelText(0).isEmpty());

    // Chase Sync opens and closes the sync input on alternate triggers.
    form->ChaseSyncItem->trigger();
    EXPECT_TRUE(engine.IsSyncInputOpen());
    EXPECT_TRUE(form->ChaseSyncItem->isChecked());
    form->ChaseSyncItem->trigger();
    EXPECT_FALSE(engine.IsSyncInputOpen());
    EXPECT_FALSE(form->ChaseSyncItem->isChecked());

    // The tool button closes the controllers again; with audio off the timer stops.
    form->EnableMidiControllersToolButton->OnClick(form->EnableMidiControllersToolButton);
    EXPECT_FALSE(engine.IsMidiControllersOpen());
    EXPECT_FALSE(form->EnableMIDIControllersItem->isChecked());
    EXPECT_FALSE(form->MeterAndClockUpdate->isActive());

    // Audio on: both timers run. The menu's Play runs Play From Start; Stop stops the clock.
    engine.OutDevice.fill(0);
    engine.InDevice.fill(0);
    engine.OutDevice[0] = static_cast<int>(engine.WaveStream.GetOutputDeviceNames().size()) - 1;
    Insert("SoundOut", 10, 10);
    // The position is moved to 200 first, so that a clock below 200 afterwards shows that the
    // menu's Play started from the start.
    form->ShowTransportPosition(200);
    form->PlayItem->trigger();
    EXPECT_TRUE(doc->IsClockRunning());
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_LT(doc->GetClockPosition(), 200.0) << "from the start";
    EXPECT_TRUE(form->PlayItem->isChecked());
    EXPECT_TRUE(form->EnableAudioItem->isChecked());
    EXPECT_TRUE(form->MeterAndClockUpdate->isActive());
    EXPECT_TRUE(form->CPULoadUpdate->isActive());
    form->StopItem->trigger();
    EXPECT_FALSE(doc->IsClockRunning());
    EXPECT_FALSE(form->PlayItem->isChecked());
    // Stop halts only the clock; turning Enable Audio off stops the engine and the CPU load timer.
    EXPECT_TRUE(engine.IsRunning()) << "Stop leaves audio on";
    form->EnableAudioItem->trigger();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(form->CPULoadUpdate->isActive());
}

TEST_F(PatchEditing, InsertingAndDeletingTheSoundOutWhileAudioRunsOpensAndClosesTheDevices)
{
    TRealTimeEngine& engine = *RealTimeEngine;
    engine.OutDevice.fill(0);
    engine.InDevice.fill(0);
    engine.OutDevice[0] = static_cast<int>(engine.WaveStream.GetOutputDeviceNames().size()) - 1;
    form->EnableAudioItemClick();
    ASSERT_TRUE(engine.IsRunning());
    // Audio is on but no SoundOut uses an output channel yet, so the stream is not active.
    EXPECT_FALSE(engine.WaveStream.IsActive()) << "no output channel is used yet";
    PXContraption* out = Insert("SoundOut", 10, 100);
    EXPECT_TRUE(engine.WaveStream.IsActive()) << "the new SoundOut's device is opened";
    Select({out});
    // Deleting the only SoundOut closes its device while audio stays on.
    form->PatcherDeleteItemClick();
    EXPECT_FALSE(engine.WaveStream.IsActive());
    EXPECT_TRUE(engine.IsRunning()) << "audio stays on";
    EXPECT_TRUE(form->EnableAudioItem->isChecked());
}

TEST_F(PatchEditing, HourglassAndUpdateLockComeBackWhenTheWorkThrows)
{
    const auto throwing = [&](bool nested) {
        // Both guards change the window state when they are made and restore it when they go out
        // of scope, including when an exception leaves the scope.
        PXWaitCursor wait;
        PXUpdateLock lock(form);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(form->updatesEnabled());
        // An inner lock that ends before the outer one must leave updates disabled.
        if (nested) {
            PXUpdateLock inner(form);
        }
        EXPECT_FALSE(form->updatesEnabled()) << "an inner lock keeps the outer one's state";
        throw std::runtime_error("device gone");
    };
    for (bool nested : {false, true}) {
        // Both the plain case and the nested one must end with the cursor restored and updates
        // enabled once the exception has left the guards.
        EXPECT_THROW(throwing(nested), std::runtime_error);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(form->updatesEnabled());
    }
}
