// The main window's controls, menus and toolbars as its form lays them out.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>

#include "ControlAlign.h"
#include "KWMeter.h"
#include "KWNumberEdit.h"
#include "KWPatcherPanel.h"
#include "PXArtwork.h"
#include "PXPaneLayout.h"
#include "TDock.h"
#include "TPatternedScrollBox.h"
#include "TMainForm.h"
#include "TStatusBar.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"
#include "TWinSplit.h"

namespace {

using PXArtwork::Glyph;

// Adds an action whose caption carries the & mnemonic and whose object name is the plain `name`. A
// shortcut is set only when one is passed; the default empty sequence leaves the action without
// one.
QAction* Item(QMenu* menu, const char* name, const char* caption, QKeySequence shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

// Same as Item, but checkable. The check starts cleared; it stays so unless the caller sets it.
QAction* CheckItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* action = Item(menu, name, caption);
    action->setCheckable(true);
    return action;
}

// The same name goes on the QMenu and on its menuAction, the entry that stands in the parent menu.
// Enabling a submenu means setting both: FileMenuClick copies the Reopen menu's enabled state onto
// its action after the recent files rebuild it.
QMenu* Submenu(QMenu* menu, const char* name, const char* caption)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    return sub;
}

// Index 0 of each table is the main SoundIn or SoundOut bus, and indices 1 to 7 are the aux buses.
// MakeMeter turns each name into the meter's object name and tooltip.
const char* const kInputMeterNames[8] = {"SoundIn", "AuxIn1", "AuxIn2", "AuxIn3", "AuxIn4", "AuxIn5", "AuxIn6", "AuxIn7"};
const char* const kOutputMeterNames[8] = {"SoundOut", "AuxOut1", "AuxOut2", "AuxOut3",
                                          "AuxOut4",  "AuxOut5", "AuxOut6", "AuxOut7"};

// Builds one stereo bar meter with a fixed size. For example, the caption "AuxOut3" yields the
// object name "AuxOut3Meter" and the tooltip "AuxOut3 Levels". The meter is shown only if
// `visible` is true.
KWMeter* MakeMeter(TToolbar* bar, const char* caption, bool visible)
{
    auto* meter = new KWMeter(bar);
    meter->setObjectName(QString(caption) + "Meter");
    meter->SetOrientation(trHorizontal);
    meter->SetSegmentCount(14);
    meter->SetChannelCount(2);
    meter->SetCaption(caption);
    meter->setToolTip(QString(caption) + " Levels");
    meter->resize(77, 22);
    meter->setVisible(visible);
    return meter;
}

}  // namespace

// Building in this order matters. The menus come first because BuildToolbars hands MetersPopup to
// the meter toolbars. The four docks exist before BuildToolbars puts every toolbar into TopDock.
// Alignment on ClientArea is switched on only after the docks and the content area are its
// children.
void TMainForm::BuildForm()
{
    setObjectName("MainForm");
    resize(kDesignWidth, kDesignHeight);
    BuildMenus();

    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    setCentralWidget(ClientArea);
    TopDock = new TDock(ClientArea, dpTop);
    TopDock->setObjectName("TopDock");
    TopDock->SetBoundLines(blTop | blBottom);
    BottomDock = new TDock(ClientArea, dpBottom);
    BottomDock->setObjectName("BottomDock");
    LeftDock = new TDock(ClientArea, dpLeft);
    LeftDock->setObjectName("LeftDock");
    RightDock = new TDock(ClientArea, dpRight);
    RightDock->setObjectName("RightDock");
    BuildToolbars();
    BuildContentArea();
    EnableAlignControls(ClientArea);

    // The status bar gets two panels, 110 and 500 pixels wide.
    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->AddPanel(110, true);
    StatusBar->AddPanel(500, false);
    setStatusBar(StatusBar);

    // The timers are created stopped; UpdateControls starts and stops them. Meters and the clock
    // refresh every 50 ms, so 20 times a second, while audio or MIDI controllers are open. The CPU
    // load refreshes once a second, only while the engine runs.
    MeterAndClockUpdate = new QTimer(this);
    MeterAndClockUpdate->setObjectName("MeterAndClockUpdate");
    MeterAndClockUpdate->setInterval(50);
    CPULoadUpdate = new QTimer(this);
    CPULoadUpdate->setObjectName("CPULoadUpdate");
    CPULoadUpdate->setInterval(1000);
}

// Commands that depend on state start greyed here, and the state routines enable them later.
// Reopen waits for recent files, Undo for the focused control, and Paste, Clear and Select All for
// UpdateEditControls.
void TMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");

    FileMenu = bar->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    FileNewItem = Item(FileMenu, "FileNewItem", "&New", QKeySequence("Ctrl+N"));
    FileOpenItem = Item(FileMenu, "FileOpenItem", "&Open...", QKeySequence("Ctrl+O"));
    // Both the submenu and its menu action start disabled, so Reopen is greyed until FileMenuClick
    // rebuilds it from the recent files.
    FileReopenItem = Submenu(FileMenu, "FileReopenItem", "&Reopen");
    FileReopenItem->setEnabled(false);
    FileReopenItem->menuAction()->setEnabled(false);
    FileRevertItem = Item(FileMenu, "FileRevertItem", "Revert");
    FileSaveItem = Item(FileMenu, "FileSaveItem", "&Save", QKeySequence("Ctrl+S"));
    FileSaveAsItem = Item(FileMenu, "FileSaveAsItem", "Save &As...");
    FileMenu->addSeparator();
    ExportAsWaveItem = Item(FileMenu, "ExportAsWaveItem", "&Export as Wave File...", QKeySequence("Ctrl+E"));
    FileMenu->addSeparator();
    FileExitItem = Item(FileMenu, "FileExitItem", "E&xit");

    EditMenu = bar->addMenu("&Edit");
    EditMenu->setObjectName("EditMenu");
    UndoItem = Item(EditMenu, "UndoItem", "&Undo", QKeySequence("Ctrl+Z"));
    UndoItem->setEnabled(false);
    RedoItem = Item(EditMenu, "RedoItem", "&Redo", QKeySequence("Ctrl+Y"));
    RedoItem->setEnabled(false);
    EditMenu->addSeparator();
    CutItem = Item(EditMenu, "CutItem", "Cu&t", QKeySequence("Ctrl+X"));
    CopyItem = Item(EditMenu, "CopyItem", "&Copy", QKeySequence("Ctrl+C"));
    PasteItem = Item(EditMenu, "PasteItem", "&Paste", QKeySequence("Ctrl+V"));
    PasteItem->setEnabled(false);
    // UpdateEditControls greys Clear whenever nothing is selected. That way a press of Delete also
    // does nothing in that case.
    ClearItem = Item(EditMenu, "ClearItem", "Cle&ar", QKeySequence(Qt::Key_Delete));
    ClearItem->setEnabled(false);
    SelectAllItem = Item(EditMenu, "SelectAllItem", "Select A&ll", QKeySequence("Ctrl+A"));
    SelectAllItem->setEnabled(false);
    EditMenu->addSeparator();
    SettingsItem = Item(EditMenu, "SettingsItem", "&Settings...", QKeySequence(Qt::Key_F4));

    ViewMenu = bar->addMenu("&View");
    ViewMenu->setObjectName("ViewMenu");
    ToolbarsItem = Submenu(ViewMenu, "ToolbarsItem", "&Toolbars");
    StatusBarItem = CheckItem(ViewMenu, "StatusBarItem", "&Status Bar");
    ViewMenu->addSeparator();
    PatcherPaneItem = CheckItem(ViewMenu, "PatcherPaneItem", "&Patcher");
    PropertiesPaneItem = CheckItem(ViewMenu, "PropertiesPaneItem", "P&roperties");
    AutomationPaneItem = CheckItem(ViewMenu, "AutomationPaneItem", "&Automation");
    NotesWindowItem = CheckItem(ViewMenu, "NotesWindowItem", "Notes");
    ViewMenu->addSeparator();
    VolumeControlItem = Item(ViewMenu, "VolumeControlItem", "&Volume Control...");
    // The panes and the status bar are shown at first; the toggles invert these checks.
    for (QAction* item : {StatusBarItem, PatcherPaneItem, PropertiesPaneItem, AutomationPaneItem}) item->setChecked(true);

    ControlMenu = bar->addMenu("&Control");
    ControlMenu->setObjectName("ControlMenu");
    // The checks on Enable Audio, Enable MIDI Controllers, Play and Chase Sync are set from the
    // engine and document state by UpdateControls. Their enabled state comes from ControlMenuClick
    // and UpdateMidiCommandStates.
    EnableAudioItem = CheckItem(ControlMenu, "EnableAudioItem", "Enable &Audio");
    EnableMIDIControllersItem = CheckItem(ControlMenu, "EnableMIDIControllersItem", "Enable &MIDI Controllers");
    ControlMenu->addSeparator();
    ConfigureModulationItem =
        Item(ControlMenu, "ConfigureModulationItem", "Parameter Mo&dulation...", QKeySequence(Qt::Key_F3));
    ControlMenu->addSeparator();
    PlayItem = CheckItem(ControlMenu, "PlayItem", "&Play");
    StopItem = Item(ControlMenu, "StopItem", "&Stop");
    LoopItem = CheckItem(ControlMenu, "LoopItem", "&Loop");
    LoopItem->setEnabled(false);
    ControlMenu->addSeparator();
    GenerateSyncItem = CheckItem(ControlMenu, "GenerateSyncItem", "&Generate Sync");
    GenerateSyncItem->setEnabled(false);
    ChaseSyncItem = CheckItem(ControlMenu, "ChaseSyncItem", "&Chase Sync");

    HelpMenu = bar->addMenu("&Help");
    HelpMenu->setObjectName("HelpMenu");
    HelpTopicsItem = Item(HelpMenu, "HelpTopicsItem", "&Help Topics");
    HelpMenu->addSeparator();
    HelpAboutItem = Item(HelpMenu, "HelpAboutItem", "&About Tessivox");

    // This menu is built apart from the View menu's Toolbars submenu and is not added to the menu
    // bar here.
    ToolbarsMenu = new QMenu("Toolbars", this);
    ToolbarsMenu->setObjectName("ToolbarsMenu");
    StandardItem = CheckItem(ToolbarsMenu, "StandardItem", "Standard");
    TransportItem = CheckItem(ToolbarsMenu, "TransportItem", "Transport");
    InputMetersItem = CheckItem(ToolbarsMenu, "InputMetersItem", "Input Meters");
    OutputMetersItem = CheckItem(ToolbarsMenu, "OutputMetersItem", "Output Meters");
    N15 = ToolbarsMenu->addSeparator();
    N15->setObjectName("N15");
    ConfigureLevelMetersItem = Item(ToolbarsMenu, "ConfigureLevelMetersItem", "Configure Level Meters...");

    MetersPopup = new QMenu(this);
    MetersPopup->setObjectName("MetersPopup");
    Item(MetersPopup, "MetersConfigureLevelMetersItem", "Configure Level Meters...");

    // PatcherPanelMouseDown shows this popup when a right click leaves nodes or connections
    // selected. Edit, the default action, is enabled only when a selected node's contraption has a
    // form. Help, Cut and Copy are enabled only when nodes are selected.
    PatcherObjectPopup = new QMenu(this);
    PatcherObjectPopup->setObjectName("PatcherObjectPopup");
    PatcherEditItem = Item(PatcherObjectPopup, "PatcherEditItem", "Edit");
    PatcherEditItem->setEnabled(false);
    PatcherObjectPopup->setDefaultAction(PatcherEditItem);
    PatcherHelpItem = Item(PatcherObjectPopup, "PatcherHelpItem", "Help");
    PatcherHelpItem->setEnabled(false);
    PatcherObjectPopup->addSeparator();
    PatcherCutItem = Item(PatcherObjectPopup, "PatcherCutItem", "Cut");
    PatcherCopyItem = Item(PatcherObjectPopup, "PatcherCopyItem", "Copy");
    PatcherObjectPopup->addSeparator();
    PatcherDeleteItem = Item(PatcherObjectPopup, "PatcherDeleteItem", "Delete");

    // This popup is shown for a right click on empty patcher space. Paste is enabled only when the
    // clipboard holds patch text. The category submenus under New have their items enabled by
    // CanNewContraption. Each item's data is the number passed to patcher->Insert at the click
    // point.
    PatcherNoObjectPopup = new QMenu(this);
    PatcherNoObjectPopup->setObjectName("PatcherNoObjectPopup");
    PatcherPasteItem = Item(PatcherNoObjectPopup, "PatcherPasteItem", "Paste");
    PatcherPasteItem->setEnabled(false);
    PatcherNoObjectPopup->addSeparator();
    PatcherNewItem = Submenu(PatcherNoObjectPopup, "PatcherNewItem", "New");
}

// `glyph` is cast back to the Glyph enum to pick the toolbar artwork. `hint` becomes the tooltip,
// since the button shows the glyph only.
TToolbarButton* TMainForm::AddToolButton(TToolbar* bar, const char* name, const char* hint, int glyph)
{
    auto* button = new TToolbarButton(bar);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->SetDisplayMode(dmGlyphOnly);
    button->SetGlyph(PXArtwork::ToolbarGlyph(static_cast<Glyph>(glyph)));
    return button;
}

// All four toolbars share TopDock, placed by rising dock positions. Cut, Copy and Paste are
// enabled by UpdateEditControls. Undo and Redo start greyed.
void TMainForm::BuildToolbars()
{
    StandardToolbar = new TToolbar(TopDock);
    StandardToolbar->setObjectName("StandardToolbar");
    StandardToolbar->SetCaption("Standard");
    StandardToolbar->SetDockPos(0);
    NewToolButton = AddToolButton(StandardToolbar, "NewToolButton", "New", static_cast<int>(Glyph::New));
    OpenToolButton = AddToolButton(StandardToolbar, "OpenToolButton", "Open", static_cast<int>(Glyph::Open));
    SaveToolButton = AddToolButton(StandardToolbar, "SaveToolButton", "Save", static_cast<int>(Glyph::Save));
    new TToolbarSep(StandardToolbar);
    CutToolButton = AddToolButton(StandardToolbar, "CutToolButton", "Cut", static_cast<int>(Glyph::Cut));
    CopyToolButton = AddToolButton(StandardToolbar, "CopyToolButton", "Copy", static_cast<int>(Glyph::Copy));
    PasteToolButton = AddToolButton(StandardToolbar, "PasteToolButton", "Paste", static_cast<int>(Glyph::Paste));
    new TToolbarSep(StandardToolbar);
    UndoToolButton = AddToolButton(StandardToolbar, "UndoToolButton", "Undo", static_cast<int>(Glyph::Undo));
    UndoToolButton->setEnabled(false);
    RedoToolButton = AddToolButton(StandardToolbar, "RedoToolButton", "Redo", static_cast<int>(Glyph::Redo));
    RedoToolButton->setEnabled(false);

    TransportToolbar = new TToolbar(TopDock);
    TransportToolbar->setObjectName("TransportToolbar");
    TransportToolbar->SetCaption("Transport");
    TransportToolbar->SetDockPos(209);
    PlayFromStartToolButton = AddToolButton(TransportToolbar, "PlayFromStartToolButton", "Play From Start",
                                            static_cast<int>(Glyph::PlayFromStart));
    // Play's down state tracks the document clock through SetDown in UpdateControls.
    PlayToolButton = AddToolButton(TransportToolbar, "PlayToolButton", "Play", static_cast<int>(Glyph::Play));
    PlayToolButton->SetGroupIndex(1);
    PlayToolButton->SetAllowAllUp(true);
    StopToolButton = AddToolButton(TransportToolbar, "StopToolButton", "Stop", static_cast<int>(Glyph::Stop));
    RecordToolButton = AddToolButton(TransportToolbar, "RecordToolButton", "Record", static_cast<int>(Glyph::Record));
    RecordToolButton->setEnabled(false);
    GTSToolButton = AddToolButton(TransportToolbar, "GTSToolButton", "Go to Start", static_cast<int>(Glyph::GoToStart));
    GTEToolButton = AddToolButton(TransportToolbar, "GTEToolButton", "Go to End", static_cast<int>(Glyph::GoToEnd));
    GTEToolButton->setEnabled(false);
    LoopToolButton = AddToolButton(TransportToolbar, "LoopToolButton", "Loop", static_cast<int>(Glyph::Loop));
    LoopToolButton->SetGroupIndex(2);
    LoopToolButton->SetAllowAllUp(true);
    LoopToolButton->setEnabled(false);
    TransportSep1 = new TToolbarSep(TransportToolbar);
    TransportSep1->setObjectName("TransportSep1");
    Image1 = new QLabel(TransportToolbar);
    Image1->setObjectName("Image1");
    Image1->setPixmap(QPixmap::fromImage(PXArtwork::ToolbarGlyph(Glyph::Tempo)));
    Image1->setFixedSize(16, 16);
    // The panel shows "bar · beat", starting at "1 · 1". ShowTransportPosition writes beats / 4 +
    // 1 and beats % 4 + 1; a position of 9 whole beats shows as "3 · 2". The width fits "8888 · 8"
    // plus 12 pixels, so bars up to four digits fit.
    TimecodePanel = new QLabel("1 \u00B7 1", TransportToolbar);
    TimecodePanel->setObjectName("TimecodePanel");
    TimecodePanel->setToolTip("Bar Number \u00B7 Beat");
    TimecodePanel->setAlignment(Qt::AlignCenter);
    TimecodePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TimecodePanel->setFixedSize(TimecodePanel->fontMetrics().horizontalAdvance("8888 \u00B7 8") + 12, 20);
    // The tempo ranges from 1 to 240 and starts at 120. RebuildPatcher loads the document's tempo
    // into it under an update lock. TempoNumberEditChange writes each change back to the document.
    // The width fits "240.00" plus 30 pixels.
    TempoNumberEdit = new KWNumberEdit(TransportToolbar);
    TempoNumberEdit->setObjectName("TempoNumberEdit");
    TempoNumberEdit->setToolTip("Tempo");
    TempoNumberEdit->SetMin(1);
    TempoNumberEdit->SetMax(240);
    TempoNumberEdit->SetValue(120);
    TempoNumberEdit->SetIncrement(1);
    TempoNumberEdit->resize(TempoNumberEdit->fontMetrics().horizontalAdvance("240.00") + 30, 21);
    TransportSep2 = new TToolbarSep(TransportToolbar);
    TransportSep2->setObjectName("TransportSep2");
    // The audio and MIDI buttons are pressed or released by UpdateControls to match the engine.
    // UpdateMidiCommandStates greys the MIDI button together with its menu item.
    EnableAudioToolButton =
        AddToolButton(TransportToolbar, "EnableAudioToolButton", "Enable Audio", static_cast<int>(Glyph::EnableAudio));
    EnableAudioToolButton->SetGroupIndex(4);
    EnableAudioToolButton->SetAllowAllUp(true);
    EnableMidiControllersToolButton = AddToolButton(TransportToolbar, "EnableMidiControllersToolButton",
                                                    "Enable MIDI Controllers", static_cast<int>(Glyph::EnableMidi));
    EnableMidiControllersToolButton->SetGroupIndex(5);
    EnableMidiControllersToolButton->SetAllowAllUp(true);

    InputMetersToolbar = new TToolbar(TopDock);
    InputMetersToolbar->setObjectName("InputMetersToolbar");
    InputMetersToolbar->SetCaption("Input Meters");
    InputMetersToolbar->SetDockPos(594);
    InputMetersToolbar->PopupMenu = MetersPopup;
    OutputMetersToolbar = new TToolbar(TopDock);
    OutputMetersToolbar->setObjectName("OutputMetersToolbar");
    OutputMetersToolbar->SetCaption("Output Meters");
    OutputMetersToolbar->SetDockPos(1223);
    OutputMetersToolbar->PopupMenu = MetersPopup;
    // Eight meters go on each bar, and only the SoundIn and SoundOut meters (k == 0) start
    // visible. Those two are also kept as SoundInMeter and SoundOutMeter.
    for (int k = 0; k < 8; ++k) {
        InputMeters[static_cast<size_t>(k)] = MakeMeter(InputMetersToolbar, kInputMeterNames[k], k == 0);
        OutputMeters[static_cast<size_t>(k)] = MakeMeter(OutputMetersToolbar, kOutputMeterNames[k], k == 0);
    }
    SoundInMeter = InputMeters[0];
    SoundOutMeter = OutputMeters[0];
    // RelayoutBar runs last for each bar, after all its buttons, separators and meters are added.
    for (TToolbar* bar : {StandardToolbar, TransportToolbar, InputMetersToolbar, OutputMetersToolbar}) {
        bar->SetHideWhenInactive(false);
        bar->SetDefaultDock(TopDock);
        bar->RelayoutBar();
    }
}

// The panes are laid out at design size. The automation panel is 109 pixels high at the bottom,
// with a 4-pixel splitter just above it at kDesignHeight - 113 = 109 + 4. The patcher column is
// 180 pixels wide at the left, with a 3-pixel splitter at x 180. The properties scroll box fills
// the rest.
void TMainForm::BuildContentArea()
{
    ContentArea = new QWidget(ClientArea);
    ContentArea->setObjectName("ContentArea");
    SetControlAlign(ContentArea, alClient);

    AutomationPanel = new QWidget(ContentArea);
    AutomationPanel->setObjectName("AutomationPanel");
    AutomationPanel->setGeometry(0, kDesignHeight - 109, kDesignWidth, 109);
    SetControlAlign(AutomationPanel, alBottom);
    WinSplit2 = new TWinSplit(ContentArea);
    WinSplit2->setObjectName("WinSplit2");
    WinSplit2->setGeometry(0, kDesignHeight - 113, kDesignWidth, 4);
    // Dragging this splitter resizes AutomationPanel, down to no less than 40 pixels.
    WinSplit2->SetMinTargetSize(40);
    WinSplit2->SetTargetControl(AutomationPanel);

    Panel2 = new QWidget(ContentArea);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(0, 0, 180, 300);
    SetControlAlign(Panel2, alLeft);
    PatcherPanel = new KWPatcherPanel(Panel2);
    PatcherPanel->setObjectName("PatcherPanel");
    PatcherPanel->SetBorderStyle(KWScrollingCanvas::bsSingle);
    PatcherPanel->HorzScrollBar.Tracking = true;
    PatcherPanel->VertScrollBar.Tracking = true;
    SetControlAlign(PatcherPanel, alClient);
    // Panel2 holds only the patcher panel, which fills it; alignment is switched on once that
    // child exists.
    EnableAlignControls(Panel2);

    WinSplit1 = new TWinSplit(ContentArea);
    WinSplit1->setObjectName("WinSplit1");
    WinSplit1->setGeometry(180, 0, 3, 300);
    // Dragging this splitter resizes the patcher column, down to no less than 30 pixels.
    WinSplit1->SetMinTargetSize(30);
    WinSplit1->SetTargetControl(Panel2);

    ScrollBox = new TPatternedScrollBox(ContentArea);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setBackgroundRole(QPalette::Base);
    ScrollBox->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    ScrollBox->horizontalScrollBar()->setSingleStep(10);
    ScrollBox->verticalScrollBar()->setSingleStep(10);
    ScrollBox->SetTile(QPixmap::fromImage(PXArtwork::PropertiesTile()));
    ScrollBox->SetTileShiftPercent(50.0f);
    ScrollBox->Contents()->setObjectName("ScrollBoxContents");
    SetControlAlign(ScrollBox, alClient);

    EnableAlignControls(ContentArea);
    // The pane layout receives the six widgets built above, so it must be created after all of
    // them.
    panes = std::make_unique<PXPaneLayout>(ContentArea, Panel2, WinSplit1, ScrollBox, WinSplit2, AutomationPanel);
}
