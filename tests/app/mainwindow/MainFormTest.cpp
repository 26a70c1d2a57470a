/*
 * Tests the main window through the MainWindowTest fixture, which each test starts with Start or
 * StartShown, sometimes with command-line arguments. The tests cover the New menu built from
 * registered contraption makers and an optional plug-in scan, the menus' layout and first enabled
 * states, command-line errors, engine messages posted from other threads, help, and view toggles.
 * Placement and meter masks are written to the Main Window and Meters registry keys on close.
 * Several tests destroy the forms with DestroyAutoCreatedForms and start again to read those
 * values back. Layout sections and notes, including lines far longer than a memo or a document
 * line reader could take whole, go through PXDocument's WriteTo and ReadFrom and come back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "BraskDocAppData.h"
#include "KWHelp.h"
#include "KWMeter.h"
#include "KWPatcherPanel.h"
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "PXContraption.h"
#include "PXContraptionMaker.h"
#include "PXDocument.h"
#include "PXDocumentLineReader.h"
#include "PXEngineMessageRelay.h"
#include "PXEngineNotifyTarget.h"
#include "PXNewMenu.h"
#include "PXPaneLayout.h"
#include "PXTestSignalGenerator.h"
#include "TNotesForm.h"
#include "TStatusBar.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include <QLabel>
#include <QMessageBox>
#include "TPatternedScrollBox.h"
#include "TWinSplit.h"
#include "TempDir.h"

namespace {

// Returns the text of every action in menu order. Separators appear as empty strings, as in the
// toolbar and popup lists checked below.
QStringList Captions(const QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions()) list << a->text();
    return list;
}

// Searches only the top level of the menu and returns the first action that has a submenu and
// exactly that caption. It returns nullptr when there is none, so tests assert before they use the
// result.
QMenu* SubmenuOf(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == caption) return a->menu();
    return nullptr;
}

// Makers for the New menu: one without a category, two sharing a new one, one in a standard one.
PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> looseMaker("Loose", "", 0);
// A null category and an empty one are both tested. The expected captions show NoCategory and
// Loose each standing under their own names.
PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> nullCategoryMaker("NoCategory", nullptr, 0);
PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> oddMaker1("Odd1", "Oddities", 0);
PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> toneMaker("Tone", "Signal Generators", 0);
PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> oddMaker2("Odd2", "Oddities", 0);
PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> laterMaker("Later", "Later Category", 0);

// The order of registration gives each maker its index: Loose 0, Odd1 1, Tone 2, NoCategory 3,
// Odd2 4, Later 5. The menu items carry these numbers in their data.
void NewMenuTypes(PXContraptionFactory& factory)
{
    factory.RegisterMaker(&looseMaker);
    factory.RegisterMaker(&oddMaker1);
    factory.RegisterMaker(&toneMaker);
    factory.RegisterMaker(&nullCategoryMaker);
    factory.RegisterMaker(&oddMaker2);
    factory.RegisterMaker(&laterMaker);
}

// Replaces the program's contraption types with NewMenuTypes, so the menu shows only these six
// makers beside the standard categories.
class NewMenu : public MainWindowTest {
    PXContraptionFactory::TypeList TypeList() override { return NewMenuTypes; }
};

}  // namespace

TEST_F(NewMenu, CategoriesInOrderAndItemsCarryTheirMakerIndex)
{
    Start();
    QMenu* menu = form->PatcherNewItem;
    // The standard categories come first in a fixed order, even when empty like Effects. New
    // categories and uncategorised makers follow in the order in which they were first registered.
    EXPECT_EQ(Captions(menu), (QStringList{"Input / Output", "Signal Generators", "Effects", "Filters", "Mixers",
                                           "Busses", "Loose", "Oddities", "NoCategory", "Later Category"}));
    ASSERT_NE(SubmenuOf(menu, "Oddities"), nullptr);
    EXPECT_EQ(Captions(SubmenuOf(menu, "Oddities")), (QStringList{"Odd1", "Odd2"}));
    EXPECT_EQ(Captions(SubmenuOf(menu, "Signal Generators")), QStringList{"Tone"});
    EXPECT_TRUE(SubmenuOf(menu, "Effects")->actions().isEmpty());
    // Odd2 was the fifth maker registered, so its item carries index 4. Later was the sixth, so it
    // carries 5.
    EXPECT_EQ(SubmenuOf(menu, "Oddities")->actions()[1]->data().toInt(), 4);
    EXPECT_EQ(SubmenuOf(menu, "Later Category")->actions()[0]->data().toInt(), 5);
    // No plug-ins: no "VST Plugins".
    EXPECT_EQ(SubmenuOf(menu, "VST Plugins"), nullptr);
}

TEST_F(NewMenu, PluginScanAddsItsSubmenuOnlyWhenItFoundAny)
{
    // The scan callback adds one item and returns true to report that it found some. It is reset
    // after Start so that later tests do not use it.
    SetPluginMenuScan([](QMenu* menu, const std::function<void(QAction*)>&) {
        menu->addAction("SomePlugin")->setData(6);
        return true;
    });
    Start();
    SetPluginMenuScan(nullptr);
    ASSERT_NE(SubmenuOf(form->PatcherNewItem, "VST Plugins"), nullptr);
    EXPECT_EQ(Captions(SubmenuOf(form->PatcherNewItem, "VST Plugins")), QStringList{"SomePlugin"});
    // The plug-in submenu is placed after every category.
    EXPECT_EQ(form->PatcherNewItem->actions().last()->text(), "VST Plugins");
}

TEST_F(MainWindowTest, ProgramTypesInsertFromTheNewMenu)
{
    StartShown();
    QMenu* io = SubmenuOf(form->PatcherNewItem, "Input / Output");
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->actions()[0]->text(), "SoundIn");
    QMenu* generators = SubmenuOf(form->PatcherNewItem, "Signal Generators");
    ASSERT_NE(generators, nullptr);
    // popupX and popupY give the position that a contraption inserted from the menu takes, checked
    // below as the contraption's position.
    form->popupX = 200;
    form->popupY = 120;
    generators->actions()[0]->trigger();
    PXDocument* document = PXDocument::Instance();
    ASSERT_EQ(document->GetContraptionCount(), 1);
    EXPECT_EQ(document->GetContraption(0)->GetName(), "TestGen_1");
    int x = 0, y = 0;
    document->GetContraption(0)->GetPosition(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(200, 120));
    EXPECT_EQ(form->PatcherPanel->GetSelectedNodeCount(), 1);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(MainWindowTest, MenusAsTheFormLaysThemOut)
{
    Start();
    // Skips separators and appends a tab and the shortcut text when an action has a shortcut, so
    // that each entry reads as the menu shows it.
    auto texts = [](QMenu* m) {
        QStringList list;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) list << a->text() + (a->shortcut().isEmpty() ? "" : "\t" + a->shortcut().toString());
        return list;
    };
    EXPECT_EQ(texts(form->FileMenu), (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Reopen", "Revert",
                                                  "&Save\tCtrl+S", "Save &As...", "&Export as Wave File...\tCtrl+E",
                                                  "E&xit"}));
    EXPECT_EQ(texts(form->EditMenu), (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                                                  "&Paste\tCtrl+V", "Cle&ar\tDel", "Select A&ll\tCtrl+A",
                                                  "&Settings...\tF4"}));
    EXPECT_EQ(texts(form->ViewMenu), (QStringList{"&Toolbars", "&Status Bar", "&Patcher", "P&roperties", "&Automation",
                                                  "Notes", "&Volume Control..."}));
    EXPECT_EQ(texts(form->ControlMenu),
              (QStringList{"Enable &Audio", "Enable &MIDI Controllers", "Parameter Mo&dulation...\tF3", "&Play", "&Stop",
                           "&Loop", "&Generate Sync", "&Chase Sync"}));
    EXPECT_EQ(texts(form->HelpMenu), (QStringList{"&Help Topics", "&About Tessivox"}));
    // The create event moved the toolbar items under View > Toolbars.
    EXPECT_EQ(Captions(form->ToolbarsItem),
              (QStringList{"Standard", "Transport", "Input Meters", "Output Meters", "", "Configure Level Meters..."}));
    EXPECT_TRUE(form->ToolbarsMenu->actions().isEmpty());
    EXPECT_FALSE(form->RedoItem->isEnabled());
    EXPECT_FALSE(form->LoopItem->isEnabled());
    EXPECT_FALSE(form->GenerateSyncItem->isEnabled());
    EXPECT_FALSE(form->UndoToolButton->isEnabled());
    EXPECT_FALSE(form->RecordToolButton->isEnabled());
    EXPECT_FALSE(form->FileReopenItem->menuAction()->isEnabled());  // no recent files yet
    EXPECT_EQ(Captions(form->PatcherObjectPopup), (QStringList{"Edit", "Help", "", "Cut", "Copy", "", "Delete"}));
    EXPECT_EQ(form->PatcherObjectPopup->defaultAction(), form->PatcherEditItem);
    EXPECT_EQ(Captions(form->PatcherNoObjectPopup), (QStringList{"Paste", "", "New"}));
    // Toolbars, meters and status bar.
    EXPECT_EQ(form->TransportToolbar->Caption(), "Transport");
    // The timecode panel starts at 1 · 1 before any transport position is shown.
    EXPECT_EQ(form->TimecodePanel->text(), QString("1 \u00B7 1"));
    EXPECT_EQ(form->SoundInMeter->toolTip(), "SoundIn Levels");
    EXPECT_EQ(form->OutputMeters[7]->GetCaption(), "AuxOut7");
    // At first only meter 0 of each eight is shown.
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(form->InputMeters[k]->isHidden(), k != 0) << k;
        EXPECT_EQ(form->OutputMeters[k]->isHidden(), k != 0) << k;
    }
    EXPECT_EQ(form->StatusBar->PanelCount(), 2);
    EXPECT_EQ(form->StatusBar->PanelWidget(0)->width(), 110);
    EXPECT_EQ(form->windowTitle(), "Untitled - Tessivox");
}

TEST_F(MainWindowTest, CommandLineErrorReportedAndParsingGoesOn)
{
    // The second document path is reported as error number 3 with that argument. Parsing still
    // goes on, so /STARTDACS and the first path are both kept.
    Start({"/STARTDACS", "first.pxh", "second.pxh"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 3);
    EXPECT_EQ(errors[0].argument, "second.pxh");
    EXPECT_TRUE(form->CommandLineOptions().startAudio);
    EXPECT_EQ(form->CommandLineOptions().documentPath, "first.pxh");
}

TEST_F(MainWindowTest, StartDacsWithoutADocumentStartsNothing)
{
    StartShown({"/STARTDACS", "/STARTCLOCK"});
    // With no document on the command line, /STARTDACS and /STARTCLOCK start neither the real-time
    // engine nor the clock.
    EXPECT_FALSE(RealTimeEngine->IsRunning());
    EXPECT_FALSE(PXDocument::Instance()->IsClockRunning());
}

TEST_F(MainWindowTest, UnreadableDocumentOnTheCommandLineLeavesAnUntitledWindow)
{
    TempDir dir;
    const std::string path = dir.path() + "/broken.pxh";
    std::ofstream(path) << "this is no document\n";
    // The document's own message is shown; answer it.
    QString seen;
    // The handler records the text of the next message box and accepts the box. The loop below
    // waits up to 200 times 5 milliseconds for it.
    WhenOpen<QMessageBox>([&seen](QMessageBox* box) {
        seen = box->text();
        box->accept();
    });
    StartShown({path, "/STARTDACS"});
    for (int i = 0; i < 200 && seen.isEmpty(); ++i) QTest::qWait(5);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(form->windowTitle(), "Untitled - Tessivox");
    // The failed read leaves the document without a path, so the window stays untitled.
    EXPECT_EQ(PXDocument::Instance()->GetPath(), nullptr);
}

TEST_F(MainWindowTest, EngineMessagesUpdateTheControlsAndNeverReachAGoneWindow)
{
    StartShown();
    PXDocument::Instance()->StartClock();
    EXPECT_FALSE(form->PlayItem->isChecked());
    // The engine posts from its own thread.
    std::thread audio([] { PXEngineMessageRelay::Instance().PostEngineMessage(PXEngineNotifyTarget::kSyncStarted); });
    audio.join();
    QApplication::sendPostedEvents(form);
    EXPECT_TRUE(form->PlayItem->isChecked());
    EXPECT_TRUE(form->PlayToolButton->Down());
    PXDocument::Instance()->StopClock();

    // Posting while and after the window goes: dropped, never delivered to a destroyed window.
    std::atomic<bool> stop{false};
    // The thread keeps posting while the form is closed and destroyed, and stops only after form
    // is null. The test passes when none of these posts reaches the destroyed window and the final
    // processEvents runs without fault.
    std::thread poster([&stop] {
        while (!stop.load()) PXEngineMessageRelay::Instance().PostEngineMessage(PXEngineNotifyTarget::kSyncStopped);
    });
    form->close();
    DestroyAutoCreatedForms();
    form = nullptr;
    stop = true;
    poster.join();
    QApplication::processEvents();
}

TEST_F(MainWindowTest, HelpTopicsAndF1OpenTheContents)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/help");
    std::ofstream(dir.path() + "/help/index.html") << "<html></html>";
    std::ofstream(dir.path() + "/help/1002.html") << "<html></html>";
    std::vector<std::string> opened;
    Start();
    // The help directory and a recording viewer are set after Start, so every help request lands
    // in opened rather than in a real viewer.
    KWSetHelpDirectory(dir.path() + "/help");
    KWSetHelpViewer([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    form->HelpTopicsItem->trigger();
    form->WMHelp();
    // Creates the contraption of type index 0. Its ShowHelp opens topic 1002, while Help Topics
    // and WMHelp both open index.html.
    PXDocument::Instance()->NewContraption(0);
    PXDocument::Instance()->GetContraption(0)->ShowHelp();  // TestGen's topic
    KWSetHelpViewer(nullptr);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], dir.path() + "/help/index.html");
    EXPECT_EQ(opened[1], dir.path() + "/help/index.html");
    EXPECT_EQ(opened[2], dir.path() + "/help/1002.html");
}

TEST_F(MainWindowTest, PlacementRoundTripsAndStartsMaximizedTheFirstTime)
{
    Start();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized) << "no record: maximized";
    // The window state is reset to normal before setGeometry, so that the geometry written on
    // close is this normal rectangle.
    form->setWindowState(Qt::WindowNoState);
    form->setGeometry(120, 90, 700, 500);
    form->StatusBar->hide();
    form->close();
    DestroyAutoCreatedForms();
    {
        // Opens the key that the close just wrote, and checks the stored placement and the hidden
        // status bar.
        auto key = RegistryKey::Open("Main Window", false);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ReadInteger("Left"), 120);
        EXPECT_EQ(key->ReadInteger("Top"), 90);
        EXPECT_EQ(key->ReadInteger("Width"), 700);
        EXPECT_EQ(key->ReadInteger("Height"), 500);
        EXPECT_EQ(key->ReadInteger("Maximized"), 0);
        EXPECT_EQ(key->ReadInteger("StatusBar"), 0);
    }
    Start();
    EXPECT_EQ(form->geometry(), QRect(120, 90, 700, 500));
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(form->StatusBar->isHidden());

    // Maximized: comes back maximized, with the rectangle it had before.
    form->show();
    // The window is maximized after having the 120, 90, 700, 500 rectangle. The stored Left and
    // Width stay those of that normal rectangle, and the next start restores it as the normal
    // geometry.
    form->showMaximized();
    QApplication::processEvents();
    form->close();
    DestroyAutoCreatedForms();
    {
        auto key = RegistryKey::Open("Main Window", false);
        EXPECT_EQ(key->ReadInteger("Maximized"), 1);
        EXPECT_EQ(key->ReadInteger("Left"), 120);
        EXPECT_EQ(key->ReadInteger("Width"), 700);
    }
    Start();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->normalGeometry(), QRect(120, 90, 700, 500));
}

TEST_F(MainWindowTest, AWindowStoredOffTheScreenComesBackCentred)
{
    {
        auto key = RegistryKey::Open("Main Window", true);
        key->WriteInteger("Left", 5000);
        key->WriteInteger("Top", 40);
        key->WriteInteger("Width", 600);
        key->WriteInteger("Height", 400);
        key->WriteInteger("Maximized", 0);
        key->Flush();
    }
    Start();
    QRect desktop;
    for (QScreen* s : QGuiApplication::screens()) desktop = desktop.united(s->availableGeometry());
    // Left 5000 lies off every screen, so x is centred across the union of the available screen
    // areas. On a single 1920-pixel-wide screen starting at 0 this gives (1920 - 600) / 2 = 660.
    // Top 40 is kept.
    EXPECT_EQ(form->geometry().x(), desktop.left() + (desktop.width() - 600) / 2);
    EXPECT_EQ(form->geometry().y(), 40);
}

TEST_F(MainWindowTest, MeterMasksRoundTripAndOnlyEightBitsCount)
{
    Start();
    form->InputMeters[3]->show();
    form->OutputMeters[0]->hide();
    form->OutputMeters[7]->show();
    form->close();
    DestroyAutoCreatedForms();
    {
        auto key = RegistryKey::Open("Meters", false);
        ASSERT_TRUE(key);
        // Input meter 0 was shown from the start and meter 3 was shown here, which gives bits 0
        // and 3, 0x09. For output, meter 0 was hidden and meter 7 shown, which gives 0x80.
        EXPECT_EQ(key->ReadInteger("InputMeters"), 0x09);
        EXPECT_EQ(key->ReadInteger("OutputMeters"), 0x80);
        key->WriteInteger("InputMeters", -1);  // damaged: every bit set
        key->Flush();
    }
    Start();
    // All bits set in -1 are read as only eight meters, so every input meter is shown and nothing
    // else changes.
    for (size_t k = 0; k < 8; ++k) EXPECT_FALSE(form->InputMeters[k]->isHidden()) << k;
    EXPECT_TRUE(form->OutputMeters[0]->isHidden());
    EXPECT_FALSE(form->OutputMeters[7]->isHidden());
}

TEST_F(MainWindowTest, ViewMenuShowsTheStateAndTogglesToolbarsAndStatusBar)
{
    StartShown();
    // Emitting aboutToShow makes the menu refresh its check marks as it would just before opening.
    emit form->ViewMenu->aboutToShow();
    EXPECT_TRUE(form->StatusBarItem->isChecked());
    EXPECT_TRUE(form->PatcherPaneItem->isChecked());
    EXPECT_TRUE(form->PropertiesPaneItem->isChecked());
    EXPECT_FALSE(form->NotesWindowItem->isChecked());
    form->StatusBarItem->trigger();
    EXPECT_TRUE(form->StatusBar->isHidden());
    EXPECT_FALSE(form->StatusBarItem->isChecked());
    form->InputMetersItem->trigger();
    EXPECT_FALSE(form->InputMetersToolbar->Visible());
    emit form->ToolbarsItem->aboutToShow();
    EXPECT_FALSE(form->InputMetersItem->isChecked());
    EXPECT_TRUE(form->StandardItem->isChecked());
    form->InputMetersItem->trigger();
    EXPECT_TRUE(form->InputMetersToolbar->Visible());
}

TEST_F(MainWindowTest, NotesWindowFirstShownAtThePropertiesCornerAndMarksTheDocument)
{
    StartShown();
    PXDocument* document = PXDocument::Instance();
    EXPECT_FALSE(document->IsModified());
    form->NotesWindowItem->trigger();
    ASSERT_TRUE(NotesForm->isVisible());
    EXPECT_TRUE(document->IsModified());
    const QPoint corner = form->ScrollBox->mapToGlobal(QPoint(form->ScrollBox->width(), 0));
    // The window's corner: that of the frame around it.
    EXPECT_EQ(NotesForm->frameGeometry().right(), corner.x() - 5 - 1);
    EXPECT_EQ(NotesForm->frameGeometry().top(), corner.y() + 5);

    // Typing marks the document; a program's own placement does not.
    bool changed = false;
    // The callback is swapped for one that records calls and is restored at the end, so that later
    // code sees the form's own handler.
    auto before = NotesForm->OnDocumentChange;
    NotesForm->OnDocumentChange = [&changed] { changed = true; };
    // The window is already shown, so showing it again from the program must not mark the
    // document.
    form->ShowNotesWindow();
    EXPECT_FALSE(changed);
    QTest::keyClicks(NotesForm->Memo, "a\tb");
    EXPECT_TRUE(changed);
    EXPECT_EQ(NotesForm->Memo->toPlainText(), "a\tb");
    changed = false;
    NotesForm->move(NotesForm->x() + 30, NotesForm->y());  // the user moves it
    EXPECT_TRUE(changed);
    changed = false;
    form->NotesWindowItem->trigger();
    EXPECT_FALSE(NotesForm->isVisible());
    EXPECT_TRUE(changed);
    NotesForm->OnDocumentChange = before;
}

TEST_F(MainWindowTest, LayoutSectionsRoundTripThroughTheDocument)
{
    StartShown();
    PXDocument* document = PXDocument::Instance();
    // A layout with the automation pane hidden, the patcher 250 wide and three lines of notes.
    form->SetPatcherPaneWidth(250);
    form->AutomationPaneItemClick();  // hides it
    ASSERT_TRUE(form->AutomationPanel->isHidden());
    NotesForm->Memo->setPlainText("first\n\nthird");
    form->ShowNotesWindow();
    const PXWindowBounds notes = NotesForm->Bounds();
    std::ostringstream saved;
    ASSERT_TRUE(document->WriteTo(saved));
    const std::string text = saved.str();
    // Each section is a name line followed by tab-indented value lines, each ending in CR LF. The
    // patcher width of 250 appears in both the splitter and the visual1 sections.
    EXPECT_NE(text.find("splitter:\r\n\t250\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("visual1:\r\n\t250\r\n\t1\r\n\t1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t0\r\nnotes:\r\n\t1 "), std::string::npos);
    EXPECT_NE(text.find("\tfirst\r\n\t\r\n\tthird\r\n"), std::string::npos);

    // Change everything, then read the text back.
    form->SetPatcherPaneWidth(100);
    form->AutomationPaneItemClick();
    NotesForm->hide();
    NotesForm->Memo->setPlainText("other");
    std::istringstream in(text);
    bool changed = false;
    // Reading the saved text must undo every change made after it was written.
    ASSERT_TRUE(document->ReadFrom(in, changed));
    EXPECT_EQ(form->Panel2->width(), 250);
    EXPECT_TRUE(form->AutomationPanel->isHidden());
    EXPECT_FALSE(form->AutomationPaneItem->isChecked());
    EXPECT_TRUE(NotesForm->isVisible());
    EXPECT_EQ(NotesForm->Memo->toPlainText(), "first\n\nthird");
    EXPECT_EQ(NotesForm->Bounds(), notes);

    // Hidden and empty notes write no section and read back hidden and empty.
    NotesForm->hide();
    NotesForm->Memo->clear();
    std::ostringstream bare;
    document->WriteTo(bare);
    // Hidden and empty notes write no notes section.
    EXPECT_EQ(bare.str().find("notes:"), std::string::npos);
    NotesForm->Memo->setPlainText("left over");
    std::istringstream bareIn(bare.str());
    ASSERT_TRUE(document->ReadFrom(bareIn, changed));
    // A document without a notes section still clears the memo's leftover text and keeps the
    // window hidden.
    EXPECT_TRUE(NotesForm->Memo->toPlainText().isEmpty());
    EXPECT_FALSE(NotesForm->isVisible());
}

// Lines of many megabytes are shown in pieces, so that the memo never lays one out at once; the
// pieces are one line again in what is saved, and edits at the joins keep the text the user sees.
TEST_F(MainWindowTest, LongNotesLinesAreShownInPiecesAndSavedWhole)
{
    StartShown();
    PXDocument* document = PXDocument::Instance();
    // 3 << 20 is 3145728 characters. Every 37th character is a letter, so that a misplaced piece
    // would change the text.
    std::string huge(3 << 20, 'x');
    for (size_t i = 0; i < huge.size(); i += 37) huge[i] = static_cast<char>('a' + i % 26);
    // A character of two UTF-16 units across the first piece's end stays whole.
    std::string split(TNotesForm::kLongLine + 1, 'y');
    split.replace(TNotesForm::kPiece - 1, 1, "\xF0\x9F\x8E\xB5");
    const std::string whole(TNotesForm::kLongLine, 'z');  // at the limit: one paragraph
    const std::string notes = "first\n" + huge + "\n\n" + split + "\n" + whole + "\nlast";
    NotesForm->SetText(QString::fromStdString(notes));
    form->ShowNotesWindow();
    QApplication::processEvents();
    // The huge line alone must give more blocks than its length divided by kPiece, plus the other
    // lines.
    EXPECT_GT(NotesForm->Memo->document()->blockCount(), static_cast<int>(huge.size()) / TNotesForm::kPiece + 5);
    int longest = 0;
    for (QTextBlock b = NotesForm->Memo->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    // No block is longer than kLongLine. The line exactly at the limit stays a single block.
    EXPECT_EQ(longest, TNotesForm::kLongLine);
    EXPECT_EQ(NotesForm->Text().toStdString(), notes);

    std::ostringstream saved;
    ASSERT_TRUE(document->WriteTo(saved));
    EXPECT_NE(saved.str().find("\tfirst\r\n\t" + huge + "\r\n\t\r\n\t" + split + "\r\n\t" + whole + "\r\n\tlast\r\n"),
              std::string::npos);
    NotesForm->SetText("other");
    std::istringstream in(saved.str());
    bool changed = false;
    ASSERT_TRUE(document->ReadFrom(in, changed));
    EXPECT_EQ(NotesForm->Text().toStdString(), notes);
    std::ostringstream again;
    ASSERT_TRUE(document->WriteTo(again));
    // A second write must equal the first, so reading and writing the pieces is stable.
    EXPECT_EQ(again.str(), saved.str());

    // The user types on both sides of the first join and breaks the line inside the second piece.
    const int join = static_cast<int>(std::string("first\n").size()) + TNotesForm::kPiece;
    QTextCursor cursor(NotesForm->Memo->document());
    cursor.setPosition(join + 1);
    NotesForm->Memo->setTextCursor(cursor);
    QTest::keyClicks(NotesForm->Memo, "B");
    cursor.setPosition(join);
    NotesForm->Memo->setTextCursor(cursor);
    QTest::keyClicks(NotesForm->Memo, "A");
    cursor.setPosition(join + 3 + 10);
    NotesForm->Memo->setTextCursor(cursor);
    QTest::keyClick(NotesForm->Memo, Qt::Key_Return);
    std::string edited = notes;
    const size_t at = std::string("first\n").size() + TNotesForm::kPiece;
    edited.insert(at + 10, "\n");
    edited.insert(at, "AB");
    EXPECT_EQ(NotesForm->Text().toStdString(), edited);
    // Deleting a join with the character before it takes out only that character.
    cursor.setPosition(join);
    // The selection covers the typed A and the piece break after it. Only A goes, and B stays at
    // at.
    cursor.setPosition(join + 2, QTextCursor::KeepAnchor);
    NotesForm->Memo->setTextCursor(cursor);
    QTest::keyClick(NotesForm->Memo, Qt::Key_Delete);
    edited.erase(at, 1);
    EXPECT_EQ(NotesForm->Text().toStdString(), edited);
}

// A note of one line longer than any line of numbers a document may hold (a pasted text; the
// LargePatchBench opens one of 50 MB) opens from its file, shows in the notes window with only the
// paragraphs in view laid out, and the document writes back the file it was read from.
TEST_F(MainWindowTest, ANoteLineBeyondTheNumberLineLimitOpensAndSavesBackByteForByte)
{
    StartShown();
    TempDir folder;
    const std::string path = folder.path() + "/long-note.pxh";
    // The line is 1 MiB longer than PXDocumentLineReader::kMaxLineLength, so it cannot pass as one
    // number line.
    std::string huge(PXDocumentLineReader::kMaxLineLength + (size_t{1} << 20), ' ');
    for (size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>('a' + i % 26);
    // Every character is a lowercase letter, so Latin-1 conversion keeps one character per byte.
    // The added "\nlast" makes the text 5 characters longer than huge.
    NotesForm->SetText(QString::fromLatin1(huge.data(), static_cast<qsizetype>(huge.size())) + "\nlast");
    form->ShowNotesWindow();
    {
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(PXDocument::Instance()->WriteTo(out));
    }
    {
        MessageBoxAnswer discard(QMessageBox::No);
        form->FileNewItemClick();
    }
    ASSERT_TRUE(NotesForm->Text().isEmpty());
    {
        MessageBoxAnswer dismiss(QMessageBox::Ok);  // a message would say the file was damaged
        form->ReopenItemClick(path);
    }
    QApplication::processEvents();
    // The document's path is the file's path only when the reopen succeeded.
    EXPECT_STREQ(PXDocument::Instance()->GetPath(), path.c_str()) << "the document opened whole";
    EXPECT_TRUE(NotesForm->isVisible());
    const QString text = NotesForm->Text();
    ASSERT_EQ(text.size(), static_cast<qsizetype>(huge.size() + 5));
    EXPECT_TRUE(text.first(static_cast<qsizetype>(huge.size())).toStdString() == huge);
    int laidOut = 0;
    for (QTextBlock b = NotesForm->Memo->document()->begin(); b.isValid(); b = b.next())
        laidOut += b.layout() && b.layout()->lineCount() > 0;
    EXPECT_LT(laidOut, 200) << "the memo laid out more than what is in view";
#ifdef TESSIVOX_RENDER_DIR
    QDir().mkpath(QStringLiteral(TESSIVOX_RENDER_DIR));
    NotesForm->grab().save(QStringLiteral(TESSIVOX_RENDER_DIR "/notes-one-long-line.png"));
#endif

    std::ostringstream written;
    ASSERT_TRUE(PXDocument::Instance()->WriteTo(written));
    std::ifstream file(path, std::ios::binary);
    const std::string read((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The write is compared byte for byte with the file on disk.
    EXPECT_TRUE(written.str() == read) << "the document writes another file than it read";
}

TEST_F(MainWindowTest, Visual1WithBothFlagsZeroHidesBothUpperPanes)
{
    StartShown();
    // The visual1 section gives a width of 300 and two zero flags.
    std::istringstream in("\t300\n\t0\n\t0\n");
    BraskDocAppData data(*form);
    ASSERT_TRUE(data.ReadSection("visual1:", in));
    EXPECT_TRUE(form->Panel2->isHidden());
    EXPECT_TRUE(form->ScrollBox->isHidden());
    EXPECT_FALSE(form->PatcherPaneItem->isChecked());
    std::istringstream none("\t1\n");
    // A section name that the reader does not know returns false.
    EXPECT_FALSE(data.ReadSection("elsewhere:", none));
    // A stored width beyond what the window can show is limited to the splitter's maximum.
    std::istringstream wide("\t100000\n");
    ASSERT_TRUE(data.ReadSection("splitter:", wide));
    // Too large a width is limited to the splitter's maximum, and a negative width leaves a width
    // of at least 0.
    EXPECT_EQ(form->Panel2->width(), static_cast<int>(form->WinSplit1->MaxTargetSize()));
    std::istringstream negative("\t-40\n");
    ASSERT_TRUE(data.ReadSection("splitter:", negative));
    EXPECT_GE(form->Panel2->width(), 0);
}

TEST_F(MainWindowTest, CancellingTheCloseKeepsWindowDocumentAndAudio)
{
    StartShown();
    PXDocument* document = PXDocument::Instance();
    document->SetModified();
    // Starts the engine, so the test can show that a cancelled close keeps it running and a
    // completed close stops it.
    ASSERT_TRUE(RealTimeEngine->Start());  // no output channel is used: no device opens
    MessageBoxAnswer cancel(QMessageBox::Cancel);
    EXPECT_FALSE(form->close());
    // The Cancel answer is stopped here, so that only the No answer below applies to the second
    // close.
    cancel.Stop();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(PXDocument::Instance(), document);
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(RealTimeEngine->IsRunning());
    // Closed for good: the engine stops and the document goes.
    document->SetModified();
    MessageBoxAnswer discard(QMessageBox::No);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(RealTimeEngine->IsRunning());
    // After the completed close the document singleton is gone.
    EXPECT_EQ(PXDocument::Instance(), nullptr);
}
