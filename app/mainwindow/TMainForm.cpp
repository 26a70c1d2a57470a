/*
 * Builds the main window, makes its helper objects and the document, and wires every menu item,
 * toolbar button and panel event to the handlers here or in those helpers. The constructor runs in
 * a fixed order: controls, helpers, command line, document, engine message relay, window host,
 * automation pane, and finally FormCreate, which restores placement, meters and toolbars. The
 * first real show waits until the window has its final size, then releases the held toolbars and
 * opens the command-line document. Engine messages arrive through the relay as custom events.
 * FormClose tears down the document and engine and sets `closed`, which later handlers and the
 * destructor check. FormDestroy saves placement, toolbars, meters and recent files once.
 */
#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_map>

#include "BraskDocAppData.h"
#include "BraskDocDialogs.h"
#include "ControlAlign.h"
#include "KWMeter.h"
#include "KWNumberEdit.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "KWProcesses.h"
#include "KWVolumeControl.h"
#include "KWWindowPlace.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXDocLayout.h"
#include "PXDocument.h"
#include "PXEngineMessageRelay.h"
#include "PXFileCommandStates.h"
#include "VSTHostCallback.h"
#include "PXFileAssociation.h"
#include "PXHelpFile.h"
#include "PXKeyboardFocusOrder.h"
#include "PXMeterAndClockDisplay.h"
#include "PXNewMenu.h"
#include "PXMainWindowHost.h"
#include "PXPaneLayout.h"
#include "PXPatcherSync.h"
#include "PXRememberedDirectories.h"
#include "PXTextFieldShortcuts.h"
#include "PXWindowGuards.h"
#include "PXWindowPlacement.h"
#include "TPatternedScrollBox.h"
#include "SoundfilePaths.h"
#include "TAboutForm.h"
#include "TAutomationForm.h"
#include "TConfigLevelMetersForm.h"
#include "TDock.h"
#include "TNotesForm.h"
#include "PXToolbarOrientation.h"
#include "TRealTimeEngine.h"
#include "TSettingsForm.h"
#include "TStatusBar.h"
#include "TToolbar.h"
#include "TToolbarButton.h"
#include "TToolbarSep.h"
#include "TWinSplit.h"
#include "ToolWindowPositions.h"

namespace {

// The settings key for the recent-files list; a document's path is added on close and the list is
// saved in FormDestroy.
constexpr const char* kClosedFilesKey = "Closed Files";
// The same key is used to load toolbar positions in FormCreate and to save them in FormDestroy, so
// changing it loses the stored positions.
constexpr const char* kToolbarsKey = "\\Software\\Vellomark\\Tessivox\\0.8\\Toolbars";
// Appended to the document's title in UpdateCaption.
constexpr const char* kCaptionSuffix = " - Tessivox";

// A checkable menu item whose handler itself inverts the check (the document's layout reader
// calls the same handler): the check Qt toggled on the click is put back first.
void ConnectToggle(QAction* item, QObject* context, std::function<void()> handler)
{
    // Qt has already flipped a checkable action when `triggered` fires, and `checked` is the new
    // state. Writing `!checked` restores the state from before the click, so the handler's own
    // inversion gives exactly one change. Example: an unchecked item is clicked, Qt sets it true,
    // this line sets it false, and PatcherPaneItemClick flips it to true and applies it.
    QObject::connect(item, &QAction::triggered, context, [item, handler = std::move(handler)](bool checked) {
        item->setChecked(!checked);
        handler();
    });
}

// Drops `triggered`'s bool, so handlers that take no arguments can serve both plain and checkable
// items.
void Connect(QAction* item, QObject* context, std::function<void()> handler)
{
    QObject::connect(item, &QAction::triggered, context, [handler = std::move(handler)] { handler(); });
}

// The executable's own icon beside it, when the build put it there.
std::string InstalledIconPath()
{
    // Empty when the icon file is absent, so a path to a missing file is never registered.
    const std::string path = KWExecutableDirectory() + "/icons/tessivox.png";
    return QFileInfo::exists(QString::fromStdString(path)) ? path : std::string();
}

// A pane size from a document, within what the splitter may give (never negative).
int LimitedPaneSize(int size, unsigned maximum)
{
    // `maximum` is clamped to 0x7fffffff before the int cast, so a value such as 0xFFFFFFFF cannot
    // become -1. std::max then keeps the result at zero or above, whatever LimitedSize returns.
    return std::max(0, PXDocLayout::LimitedSize(size, static_cast<int>(std::min(maximum, 0x7fffffffu))));
}

}  // namespace

// Order matters here. BuildForm makes every control the later steps use. The dock handlers must be
// set before FormCreate restores toolbar positions. The document must exist before FormCreate
// builds the New menu from it.
TMainForm::TMainForm(TRealTimeEngine& engine_, const std::vector<std::string>& arguments,
                     const PXCommandLineErrorReport& report)
    : QMainWindow(nullptr), engine(engine_), recentFiles(kClosedFilesKey)
{
    BuildForm();
    // Needs the meter arrays, timecode panel, tempo edit and status bar from BuildForm. It must
    // exist before ConnectAutomationPane fills in its Automation callbacks.
    meterDisplay = std::make_unique<PXMeterAndClockDisplay>(
        engine, PXMeterAndClockDisplay::Controls{InputMeters, OutputMeters, TimecodePanel, TempoNumberEdit, StatusBar});
    toolbarOrientation = std::make_unique<PXToolbarOrientation>(TopDock, BottomDock, LeftDock, RightDock);
    // Before the stored toolbar positions are restored: a bar restored at a side turns too.
    InputMetersToolbar->OnDockChangingHidden = [this](TCustomToolWindow* bar, TDock* to) {
        toolbarOrientation->MetersDockChangingHidden(bar, to, InputMeters);
    };
    OutputMetersToolbar->OnDockChangingHidden = [this](TCustomToolWindow* bar, TDock* to) {
        toolbarOrientation->MetersDockChangingHidden(bar, to, OutputMeters);
    };
    TransportToolbar->OnDockChangingHidden = [this](TCustomToolWindow* bar, TDock* to) {
        // The image, both separators, the tempo edit and the timecode panel go to the helper as
        // one group each time the Transport bar changes dock.
        const std::vector<QWidget*> tempoGroup{Image1, TransportSep1, TransportSep2, TempoNumberEdit, TimecodePanel};
        toolbarOrientation->TransportDockChangingHidden(bar, to, tempoGroup);
    };
    // All three bars report a finished dock change to the same helper.
    for (TToolbar* bar : {InputMetersToolbar, OutputMetersToolbar, TransportToolbar})
        bar->OnDockChanged = [this](TCustomToolWindow*) { toolbarOrientation->DockChanged(); };
    patcher = std::make_unique<PXPatcherSync>(*PatcherPanel, engine);
    textFieldShortcuts = std::make_unique<PXTextFieldShortcuts>();
    // Fills `commandLine`, which FormShow reads later; parse errors go to `report`.
    ParseCommandLine(commandLine, arguments, report);
    pasteOffsetX = pasteOffsetY = 25;
    RegisterDocumentFileType(KWExecutablePath(), InstalledIconPath());
    SetHelpFile();
    // Loaded before the document is created; saved again in FormClose.
    SoundfilePaths::Load();
    // Both objects are handed to CreateInstance as raw pointers. The destructor therefore resets
    // them only after the document has been deleted.
    documentDialogs = std::make_unique<BraskDocDialogs>(this);
    documentAppData = std::make_unique<BraskDocAppData>(*this);
    PXDocument::CreateInstance(documentDialogs.get(), documentAppData.get());
    // The last callback posts kDocumentChanged through the relay. The save/revert/export states
    // are therefore refreshed later, in customEvent, rather than inside the document's
    // notification.
    fileCommands = std::make_unique<PXFileCommandStates>(
        PXFileCommandStates::Controls{FileSaveItem, FileRevertItem, ExportAsWaveItem, SaveToolButton},
        [this] { return engine.IsSoundOutInUse(); },
        [] { PXEngineMessageRelay::Instance().PostEngineMessage(PXEngineNotifyTarget::kDocumentChanged); });
    // The observer is cleared again before the document is deleted, both in FormClose and in the
    // destructor.
    PXDocument::Instance()->SetObserver(fileCommands.get());
    // From here on, engine and plug-in host messages reach this window as custom events handled in
    // customEvent.
    PXEngineMessageRelay::Instance().Attach(this);
    engine.SetMainWindow(&PXEngineMessageRelay::Instance());
    VSTHost::SetNotifyTarget(&PXEngineMessageRelay::Instance());
    ConnectWindowHost();
    ConnectAutomationPane();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Detached first, as in FormClose, before any teardown below.
    PXEngineMessageRelay::Instance().Attach(nullptr);
    // The global host is cleared only while it is still this window's own, so a host set elsewhere
    // stays.
    if (ContraptionWindowHost() == windowHost.get()) SetContraptionWindowHost(nullptr);
    // Guarded by `destroyed`, so the settings are saved once even if FormDestroy already ran.
    FormDestroy();
    // A window destroyed without being closed (a test) still leaves no document behind it.
    if (!closed) {
        engine.SetMainWindow(nullptr);
        if (OnClearAutomationRows) OnClearAutomationRows();
        if (PXDocument* document = PXDocument::Instance()) document->SetObserver(nullptr);
        delete PXDocument::Instance();
    }
    // Released only after the document that held pointers to them is gone.
    documentDialogs.reset();
    documentAppData.reset();
}

void TMainForm::FormCreate()
{
    // Restored before the first show; with no stored record the window starts maximized.
    RestoreMainWindowPlacement(this, StatusBar);
    RestoreMeterVisibility(InputMeters, OutputMeters);
    // Arranged once the window has its real size: the docks are still a few pixels long here, and
    // a window being maximized is first shown at its normal size.
    LoadToolWindowPositions(this, kToolbarsKey, &toolbarHold);
    // Disconnected in FormDestroy, so focus changes during teardown do not reach FocusChanged.
    connect(qApp, &QApplication::focusChanged, this, [this] { FocusChanged(); });

    // Moves the items from the hidden ToolbarsMenu into the View > Toolbars submenu; each must be
    // removed from its old menu before it is added.
    for (QAction* item : {StandardItem, TransportItem, InputMetersItem, OutputMetersItem, N15, ConfigureLevelMetersItem}) {
        ToolbarsMenu->removeAction(item);
        ToolbarsItem->addAction(item);
    }

    // Reads the document instance, so it must run after CreateInstance. A click on a generated
    // item inserts that contraption.
    BuildNewMenu(PatcherNewItem, *PXDocument::Instance(), [this](QAction* item) { InsertContraptionItemClick(item); });

    // Menu handlers this window defines.
    connect(ViewMenu, &QMenu::aboutToShow, this, [this] { ViewMenuClick(); });
    // Check marks are read from the toolbars each time the submenu opens, not tracked on every
    // change.
    connect(ToolbarsItem, &QMenu::aboutToShow, this, [this] { ToolbarsItemClick(); });
    Connect(StandardItem, this, [this] { StandardItemClick(); });
    Connect(TransportItem, this, [this] { TransportItemClick(); });
    Connect(InputMetersItem, this, [this] { InputMetersItemClick(); });
    Connect(OutputMetersItem, this, [this] { OutputMetersItemClick(); });
    Connect(StatusBarItem, this, [this] { StatusBarItemClick(); });
    // The pane handlers invert their own check, so they use ConnectToggle.
    ConnectToggle(PatcherPaneItem, this, [this] { PatcherPaneItemClick(); });
    ConnectToggle(PropertiesPaneItem, this, [this] { PropertiesPaneItemClick(); });
    ConnectToggle(AutomationPaneItem, this, [this] { AutomationPaneItemClick(); });
    Connect(NotesWindowItem, this, [this] { NotesWindowItemClick(); });
    Connect(VolumeControlItem, this, [this] { VolumeControlItemClick(); });
    Connect(HelpTopicsItem, this, [this] { HelpTopicsItemClick(); });
    Connect(HelpAboutItem, this, [this] { HelpAboutItemClick(); });
    ConnectCommands();
    Connect(SettingsItem, this, [this] { SettingsItemClick(); });
    Connect(ConfigureLevelMetersItem, this, [this] { ConfigureLevelMetersItemClick(); });
    // The meters popup's first item opens the same dialog.
    Connect(MetersPopup->actions().constFirst(), this, [this] { ConfigureLevelMetersItemClick(); });
    connect(MeterAndClockUpdate, &QTimer::timeout, this, [this] { MeterUpdateTimerTimer(); });
    connect(CPULoadUpdate, &QTimer::timeout, this, [this] { CPULoadUpdateTimer(); });
    StatusBar->OnDrawPanel = [this](TStatusBar* bar, int panel, QPainter& painter, const QRect& rect) {
        StatusBarDrawPanel(bar, panel, painter, rect);
    };
    // Window-wide, so F1 works from any child control.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { WMHelp(); });

    // The content area shares its room before its panes are realigned.
    struct ResizeFilter : QObject {
        TMainForm* form;
        explicit ResizeFilter(TMainForm* f) : QObject(f), form(f) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) form->ContentAreaResize();
            return false;
        }
    };
    ContentArea->installEventFilter(new ResizeFilter(this));
    // Shares out the starting size at once instead of waiting for the first Resize.
    ContentAreaResize();

    UpdateCaption();
    UpdateControls();
    UpdateEditControls();
    fileCommands->Update();
}

void TMainForm::ConnectWindowHost()
{
    // Contraption windows open inside ScrollBox; the callback refreshes the controls when the host
    // reports a change.
    windowHost = std::make_unique<PXMainWindowHost>(ScrollBox, &engine, [this] { UpdateControls(); });
    // The parameter menu's dialogs connect here when they exist (the automation pane's new and
    // removed rows in ConnectAutomationPane):
    //   windowHost->SetValueDialog      -- the Set Value dialog
    //   windowHost->ModulationDialog    -- the Parameter Modulation dialog
    //   windowHost->QuickMapMidiDialog  -- the Quick-map MIDI dialog
    // Until then the menu items that need them are disabled (CanDo answers false).
    SetContraptionWindowHost(windowHost.get());
}

void TMainForm::ConnectAutomationPane()
{
    // The zero-margin layout makes the pane fill AutomationPanel.
    auto* pane = new TAutomationForm(AutomationPanel);
    AutomationForm = pane;
    auto* fill = new QVBoxLayout(AutomationPanel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(pane);
    // Every callback below tests this guarded pointer. A call made after the pane is destroyed
    // then does nothing instead of using a freed object.
    const QPointer<TAutomationForm> p(pane);
    pane->OnLocate = [this](double ticks) { ShowTransportPosition(ticks); };
    OnClearAutomationRows = [p] {
        if (p) p->ClearChannels();
    };
    OnRebuildAutomationRows = [p] {
        if (p) p->RebuildChannels();
    };
    OnRemoveAutomationRows = [p](PXContraption& contraption) {
        if (p) p->RemoveContraptionChannels(contraption);
    };
    OnMoveAutomationPlayLine = [p](double ticks) {
        if (p) p->SetPlayPosition(ticks);
    };
    // The form and the clock display share one play-line callback.
    meterDisplay->Automation.MovePlayLine = OnMoveAutomationPlayLine;
    meterDisplay->Automation.PlayingChanged = [p](bool playing) {
        if (!p) return;
        if (playing)
            p->StartPlaying();
        else
            p->StopPlaying();
    };
    meterDisplay->Automation.HasRows = [p] { return p && p->HasChannels(); };
    // Parameter-menu requests to add or remove an automation channel reach the pane through these.
    windowHost->AutomationChannelAdder = [p](PXPropertyController& controller) {
        if (p) p->AddChannel(controller);
    };
    windowHost->AutomationChannelRemover = [p](PXPropertyController& controller) {
        if (p) p->RemoveChannel(controller);
    };
}

void TMainForm::ConnectCommands()
{
    patcher->AttachEditEvents();
    // Each patch edit refreshes both the general and the edit-menu states.
    patcher->OnPatchEdited = [this] {
        UpdateControls();
        UpdateEditControls();
    };
    // Rows go before their contraption is removed.
    patcher->OnRemovingContraption = [this](PXContraption& contraption) { RemoveAutomationRows(contraption); };
    PatcherPanel->OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        PatcherPanelMouseDown(button, x, y);
    };
    PatcherPanel->OnDblClick = [this](QObject*) { PatcherPanelDblClick(); };
    // Every release ends a click, a drag or a rubber band (also one let go outside the panel): the
    // selection it made is final by then.
    PatcherPanel->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { UpdateEditControls(); };
    // The panel's menu for a click on empty patcher space.
    PatcherPanel->PopupMenu = PatcherNoObjectPopup;
    Connect(PatcherEditItem, this, [this] { PatcherEditItemClick(); });
    Connect(PatcherHelpItem, this, [this] { PatcherHelpItemClick(); });
    // The object popup's Cut and Copy share the Edit menu handlers.
    Connect(PatcherCutItem, this, [this] { CutItemClick(); });
    Connect(PatcherCopyItem, this, [this] { CopyItemClick(); });
    Connect(PatcherDeleteItem, this, [this] { PatcherDeleteItemClick(); });
    Connect(PatcherPasteItem, this, [this] { PatcherPasteItemClick(); });

    connect(FileMenu, &QMenu::aboutToShow, this, [this] { FileMenuClick(); });
    // Edit states are also refreshed each time the menu opens.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] { UpdateEditControls(); });
    Connect(FileNewItem, this, [this] { FileNewItemClick(); });
    Connect(FileOpenItem, this, [this] { FileOpenItemClick(); });
    Connect(FileRevertItem, this, [this] { FileRevertItemClick(); });
    Connect(FileSaveItem, this, [this] { FileSaveItemClick(); });
    Connect(FileSaveAsItem, this, [this] { FileSaveAsItemClick(); });
    Connect(ExportAsWaveItem, this, [this] { ExportAsWaveItemClick(); });
    Connect(FileExitItem, this, [this] { FileExitItemClick(); });
    // Toolbar buttons call the menu handlers directly; they are not QActions, so no check has to
    // be restored.
    NewToolButton->OnClick = [this](TToolbarButton*) { FileNewItemClick(); };
    OpenToolButton->OnClick = [this](TToolbarButton*) { FileOpenItemClick(); };
    SaveToolButton->OnClick = [this](TToolbarButton*) { FileSaveItemClick(); };

    Connect(UndoItem, this, [this] { UndoItemClick(); });
    Connect(RedoItem, this, [this] { RedoItemClick(); });
    Connect(CutItem, this, [this] { CutItemClick(); });
    Connect(CopyItem, this, [this] { CopyItemClick(); });
    Connect(PasteItem, this, [this] { PasteItemClick(); });
    Connect(ClearItem, this, [this] { ClearItemClick(); });
    Connect(SelectAllItem, this, [this] { SelectAllItemClick(); });
    CutToolButton->OnClick = [this](TToolbarButton*) { CutItemClick(); };
    CopyToolButton->OnClick = [this](TToolbarButton*) { CopyItemClick(); };
    PasteToolButton->OnClick = [this](TToolbarButton*) { PasteItemClick(); };
    UndoToolButton->OnClick = [this](TToolbarButton*) { UndoItemClick(); };
    RedoToolButton->OnClick = [this](TToolbarButton*) { RedoItemClick(); };
    // The clipboard's contents decide whether Paste is offered.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateEditControls(); });

    connect(ControlMenu, &QMenu::aboutToShow, this, [this] { ControlMenuClick(); });
    ConnectToggle(EnableAudioItem, this, [this] { EnableAudioItemClick(); });
    ConnectToggle(EnableMIDIControllersItem, this, [this] { EnableMIDIControllersItemClick(); });
    ConnectToggle(ChaseSyncItem, this, [this] { ChaseSyncItemClick(); });
    // Checking Play starts from the beginning, like the Play From Start button.
    ConnectToggle(PlayItem, this, [this] { PlayFromStartToolButtonClick(); });
    Connect(StopItem, this, [this] { StopToolButtonClick(); });
    EnableAudioToolButton->OnClick = [this](TToolbarButton*) { EnableAudioItemClick(); };
    EnableMidiControllersToolButton->OnClick = [this](TToolbarButton*) { EnableMIDIControllersItemClick(); };
    PlayFromStartToolButton->OnClick = [this](TToolbarButton*) { PlayFromStartToolButtonClick(); };
    PlayToolButton->OnClick = [this](TToolbarButton*) { PlayToolButtonClick(); };
    StopToolButton->OnClick = [this](TToolbarButton*) { StopToolButtonClick(); };
    GTSToolButton->OnClick = [this](TToolbarButton*) { GTSToolButtonClick(); };
    TempoNumberEdit->OnChange = [this](QObject*, double value) { TempoNumberEditChange(value); };
}

// The panes and contraption windows get the first chance; Qt's own order is used only when
// MoveKeyboardFocus moved nothing.
bool TMainForm::focusNextPrevChild(bool next) { return MoveKeyboardFocus(this, next) || QMainWindow::focusNextPrevChild(next); }

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show that the application caused itself counts; shows from the window system
    // never repeat the setup.
    if (shown || event->spontaneous()) return;
    shown = true;
    // After the window is on the screen at its size: the toolbars come back at their places along
    // the docks, and a document's layout, windows and notes are placed in the panes as the user
    // sees them.
    PXWhenMainWindowSized(this, [this] {
        // The toolbars are placed before the document is opened, so its layout fits into panes of
        // the final size.
        toolbarHold.Release();
        FormShow();
    });
}

void TMainForm::FormShow()
{
    PXDocument* document = PXDocument::Instance();
    // Runs only for a document named on the command line, and not once the window has closed.
    if (!commandLine.documentPath || !document || closed) return;
    const std::string path = *commandLine.documentPath;
    SoundfilePaths::SetDocumentDirectory(path);  // sound files beside the document are found while it is read
    document->OpenFile(path.c_str());
    SetDocumentDirectory(QString::fromStdString(path));
    // Set again from the path the document reports after reading, or an empty string when it
    // reports none.
    SoundfilePaths::SetDocumentDirectory(document->GetPath() ? document->GetPath() : "");
    RebuildPatcher();
    UpdateCaption();
    UpdateControls();
    UpdateEditControls();
    // Audio is enabled before the clock is started.
    if (commandLine.startAudio) EnableAudioItemClick();
    if (commandLine.startClock) PlayFromStartToolButtonClick();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the user cancels.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormClose()
{
    // A second close returns true without repeating the teardown.
    if (closed) return true;
    PXDocument* document = PXDocument::Instance();
    // Cancelled before anything is changed.
    if (document && !document->QueryClose()) return false;
    // Only documents with a path are remembered.
    if (document && document->GetPath()) recentFiles.Add(document->GetPath());
    // The engine's messages stop here: nothing it posts may reach a window that goes.
    engine.SetMainWindow(nullptr);
    PXEngineMessageRelay::Instance().Attach(nullptr);
    {
        // The wait cursor covers closing the MIDI and sync inputs and stopping the engine.
        PXWaitCursor wait;
        engine.CloseMidiControllers();
        engine.CloseSyncInput();
        engine.Stop();
    }
    SoundfilePaths::Save();
    if (NotesForm) NotesForm->hide();
    // The automation rows go before the controllers they show.
    if (OnClearAutomationRows) OnClearAutomationRows();
    if (document) document->SetObserver(nullptr);
    delete PXDocument::Instance();
    // From here on customEvent ignores document changes, FormShow does nothing, and the destructor
    // skips its teardown.
    closed = true;
    MeterAndClockUpdate->stop();
    CPULoadUpdate->stop();
    return true;
}

void TMainForm::FormDestroy()
{
    if (destroyed) return;
    destroyed = true;
    // Focus changes during teardown no longer reach FocusChanged.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    SaveMainWindowPlacement(this, StatusBar);
    SaveToolWindowPositions(this, kToolbarsKey);
    SaveMeterVisibility(InputMeters, OutputMeters);
    recentFiles.Save();
}

// Relay events fall into three cases: plug-in automation, document change, and any other engine
// message, which refreshes the controls. All other event types go to the base class.
void TMainForm::customEvent(QEvent* event)
{
    if (event->type() == PXEngineMessageRelay::kEventType) {
        if (static_cast<PXEngineMessageRelay::Event*>(event)->message == PXEngineNotifyTarget::kPluginAutomated) {
            // Plug-ins changed their own parameters: mark the edits.
            VSTHost::DeliverAutomation();
            return;
        }
        if (static_cast<PXEngineMessageRelay::Event*>(event)->message == PXEngineNotifyTarget::kDocumentChanged) {
            // A change posted before the close can arrive after it; by then the document is gone.
            if (!closed) fileCommands->Update();
            return;
        }
        // MIDI clock started or stopped the song clock: re-read the engine's state.
        UpdateControls();
        return;
    }
    QMainWindow::customEvent(event);
}

void TMainForm::UpdateCaption()
{
    PXDocument* document = PXDocument::Instance();
    const char* title = document ? document->GetTitle() : nullptr;
    // A missing document or an empty title shows "Untitled". A title "Song" gives "Song" followed
    // by the suffix.
    const QString name = title && *title ? QString::fromUtf8(title) : QString("Untitled");
    setWindowTitle(name + kCaptionSuffix);
}

// ---- View menu ---------------------------------------------------------------------------------

void TMainForm::ViewMenuClick()
{
    // Check marks are derived from the current visibility each time the menu opens. Volume Control
    // is enabled only when a volume control program is found.
    StatusBarItem->setChecked(!StatusBar->isHidden());
    PatcherPaneItem->setChecked(!Panel2->isHidden());
    PropertiesPaneItem->setChecked(!ScrollBox->isHidden());
    AutomationPaneItem->setChecked(!AutomationPanel->isHidden());
    NotesWindowItem->setChecked(NotesForm && NotesForm->isVisible());
    VolumeControlItem->setEnabled(KWFindVolumeControl().has_value());
}

void TMainForm::ToolbarsItemClick()
{
    StandardItem->setChecked(StandardToolbar->Visible());
    TransportItem->setChecked(TransportToolbar->Visible());
    InputMetersItem->setChecked(InputMetersToolbar->Visible());
    OutputMetersItem->setChecked(OutputMetersToolbar->Visible());
}

void TMainForm::StandardItemClick() { StandardToolbar->SetVisible(!StandardToolbar->Visible()); }
void TMainForm::TransportItemClick() { TransportToolbar->SetVisible(!TransportToolbar->Visible()); }
void TMainForm::InputMetersItemClick() { InputMetersToolbar->SetVisible(!InputMetersToolbar->Visible()); }
void TMainForm::OutputMetersItemClick() { OutputMetersToolbar->SetVisible(!OutputMetersToolbar->Visible()); }

void TMainForm::StatusBarItemClick()
{
    // Showing the bar exactly when it is hidden flips its visibility; the check then follows the
    // result.
    StatusBar->setVisible(StatusBar->isHidden());
    StatusBarItem->setChecked(!StatusBar->isHidden());
}

void TMainForm::PatcherPaneItemClick()
{
    // The handler inverts the check itself, paired with ConnectToggle, and applies the new state.
    PatcherPaneItem->setChecked(!PatcherPaneItem->isChecked());
    panes->ApplyPatcher(PatcherPaneItem->isChecked());
}

void TMainForm::PropertiesPaneItemClick()
{
    PropertiesPaneItem->setChecked(!PropertiesPaneItem->isChecked());
    panes->ApplyProperties(PropertiesPaneItem->isChecked());
}

void TMainForm::AutomationPaneItemClick()
{
    AutomationPaneItem->setChecked(!AutomationPaneItem->isChecked());
    panes->ApplyAutomation(AutomationPaneItem->isChecked());
}

void TMainForm::ContentAreaResize() { panes->ContentAreaResize(); }

void TMainForm::SetPatcherPaneWidth(int width)
{
    // The helper gets both the requested width and the width limited to the splitter's room.
    panes->SetPatcherWidth(width, LimitedPaneSize(width, WinSplit1->MaxTargetSize()));
}

void TMainForm::SetAutomationPaneHeight(int height)
{
    panes->SetAutomationHeight(height, LimitedPaneSize(height, WinSplit2->MaxTargetSize()));
}

void TMainForm::NotesWindowItemClick()
{
    if (!NotesForm) return;
    if (NotesForm->isVisible())
        NotesForm->hide();
    else
        ShowNotesWindow();
    // The document is marked modified whether the window was shown or hidden.
    if (PXDocument* document = PXDocument::Instance()) document->SetModified();
}

void TMainForm::ShowNotesWindow()
{
    if (!NotesForm) return;
    QRect desktop;
    for (QScreen* s : QGuiApplication::screens()) desktop = desktop.united(s->availableGeometry());
    // With no screens, or only empty ones, a 1024x768 desktop is assumed.
    if (desktop.isEmpty()) desktop = QRect(0, 0, 1024, 768);
    // The window's corner is its frame's: the client area the window is placed by lies inside it.
    const QMargins frame = KWFrameMargins(*NotesForm, *this);
    // The anchor is the top-right corner of the properties pane in global coordinates, moved in by
    // the frame. Example: pane right edge at x=900, frame right 4, frame top 30 gives x=896 and a
    // y 30 below the pane's top.
    const QPoint anchor = ScrollBox->mapToGlobal(QPoint(ScrollBox->width(), 0)) + QPoint(-frame.right(), frame.top());
    const QRect placed = PXNotesWindowPlacement(NotesForm->Bounds(), desktop, anchor);
    NotesForm->SetBounds(placed.x(), placed.y(), placed.width(), placed.height());
    NotesForm->show();
    NotesForm->raise();
}

void TMainForm::VolumeControlItemClick()
{
    // When no program could be started, the user is told which ones were looked for.
    if (!KWStartVolumeControl())
        QMessageBox::information(this, "Tessivox", "No volume control program was found (pavucontrol or alsamixer).");
}

// ---- meters, clock, load, settings ---------------------------------------------------------------

void TMainForm::MeterUpdateTimerTimer() { meterDisplay->MeterUpdateTimerTimer(); }
void TMainForm::CPULoadUpdateTimer() { meterDisplay->CPULoadUpdateTimer(); }

void TMainForm::StatusBarDrawPanel(TStatusBar* sender, int panel, QPainter& painter, const QRect& rect)
{
    meterDisplay->StatusBarDrawPanel(sender, panel, painter, rect);
}

void TMainForm::ConfigureLevelMetersItemClick()
{
    // Nothing happens when the dialog does not exist.
    if (ConfigLevelMetersForm) ConfigLevelMetersForm->exec();
}

void TMainForm::SettingsItemClick()
{
    if (SettingsForm) SettingsForm->exec();
    // The controls are refreshed whether or not the dialog was accepted.
    UpdateControls();
}

// ---- Help ----------------------------------------------------------------------------------------

void TMainForm::HelpTopicsItemClick() { ShowHelpContents(this); }
// F1 shows the same help contents as Help Topics.
void TMainForm::WMHelp() { ShowHelpContents(this); }

void TMainForm::HelpAboutItemClick()
{
    if (AboutForm) AboutForm->exec();
}

// Goes through closeEvent and FormClose, so the user can still cancel Exit.
void TMainForm::FileExitItemClick() { close(); }
