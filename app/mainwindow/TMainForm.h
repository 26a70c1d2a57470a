#pragma once

#include <QMainWindow>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KWReloadManager.h"
#include "PXCommandLine.h"
#include "ToolWindowPositions.h"

class BraskDocAppData;
class BraskDocDialogs;
class KWMeter;
class KWNumberEdit;
class KWPatcherPanel;
class PXContraption;
class PXFileCommandStates;
class PXMainWindowHost;
class PXMeterAndClockDisplay;
class PXPaneLayout;
class PXPatcherSync;
class PXTextFieldShortcuts;
class PXToolbarOrientation;
class QAction;
class QLabel;
class QMenu;
class QPainter;
class QRect;
class QScrollArea;
class QTimer;
class TDock;
class TPatternedScrollBox;
class TRealTimeEngine;
class TStatusBar;
class TToolbar;
class TToolbarButton;
class TToolbarSep;
class TWinSplit;

// The main window: menus, the four docks with the Standard, Transport and meter toolbars, the
// content area with the patcher, properties and automation panes, and the status bar. It makes
// the document, shows and hides panes, and hands the work to small owners: placement, recent
// files, pane layout, the document's layout sections. UI thread.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 782, kDesignHeight = 466;

    // `arguments`: the command line after the program's name; errors in it go to `report`.
    TMainForm(TRealTimeEngine& engine, const std::vector<std::string>& arguments,
              const PXCommandLineErrorReport& report = ReportCommandLineError);
    ~TMainForm() override;

    const PXCommandLineOptions& CommandLineOptions() const { return commandLine; }
    KWReloadManager& RecentFiles() { return recentFiles; }

    // ---- life cycle
    void FormCreate();
    void FormShow();
    // Closes the document and stops the engine; false when the user cancelled.
    bool FormClose();
    void FormDestroy();

    // ---- the window's state
    void UpdateCaption();
    void UpdateControls();
    void UpdateEditControls();
    void RebuildPatcher();
    void ShowTransportPosition(double ticks);
    bool ClipboardHasPatch() const;

    // ---- View menu
    void ViewMenuClick();
    void ToolbarsItemClick();
    void StandardItemClick();
    void TransportItemClick();
    void InputMetersItemClick();
    void OutputMetersItemClick();
    void StatusBarItemClick();
    void PatcherPaneItemClick();
    void PropertiesPaneItemClick();
    void AutomationPaneItemClick();
    void NotesWindowItemClick();
    void VolumeControlItemClick();
    void ContentAreaResize();
    // The notes window shown where it stays on the screen.
    void ShowNotesWindow();
    // Pane sizes from a document: limited to what the content area can show.
    void SetPatcherPaneWidth(int width);
    void SetAutomationPaneHeight(int height);

    // ---- Help menu, F1
    void HelpTopicsItemClick();
    void HelpAboutItemClick();
    void WMHelp();

    // ---- meters, clock and load (PXMeterAndClockDisplay); the automation pane plugs its play
    // line into MeterDisplay().Automation
    void MeterUpdateTimerTimer();
    void CPULoadUpdateTimer();
    void StatusBarDrawPanel(TStatusBar* sender, int panel, QPainter& painter, const QRect& rect);
    void ConfigureLevelMetersItemClick();
    void SettingsItemClick();
    PXMeterAndClockDisplay& MeterDisplay() { return *meterDisplay; }

    // ---- patcher pane: the New items, the popups and the panel's events
    void InsertContraptionItemClick(QAction* item);
    void PatcherPanelMouseDown(Qt::MouseButton button, int x, int y);
    void PatcherPanelDblClick();
    void PatcherEditItemClick();
    void PatcherHelpItemClick();
    void PatcherDeleteItemClick();
    void PatcherPasteItemClick();
    PXPatcherSync& Patcher() { return *patcher; }

    // ---- File menu
    void FileMenuClick();
    void FileNewItemClick();
    void FileOpenItemClick();
    void ReopenItemClick(const std::string& path);
    void FileRevertItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void ExportAsWaveItemClick();
    void FileExitItemClick();

    // ---- Edit menu: the patcher when it has the focus, else the focused text control
    void UndoItemClick();
    void RedoItemClick();
    void CutItemClick();
    void CopyItemClick();
    void PasteItemClick();
    void ClearItemClick();
    void SelectAllItemClick();
    // The selected nodes as patch text on the clipboard; the paste offset becomes the group's corner.
    void CopyToClipboard();
    QPoint PasteOffset() const { return {pasteOffsetX, pasteOffsetY}; }

    // ---- Control menu and transport
    void ControlMenuClick();
    void EnableAudioItemClick();
    void EnableMIDIControllersItemClick();
    void ChaseSyncItemClick();
    void PlayFromStartToolButtonClick();
    void PlayToolButtonClick();
    void StopToolButtonClick();
    void GTSToolButtonClick();
    void TempoNumberEditChange(double value);

    // ---- the automation pane's side of the patch edits; each is set where the pane is made
    std::function<void()> OnClearAutomationRows;                   // before the patcher is rebuilt
    std::function<void()> OnRebuildAutomationRows;                 // after it was rebuilt
    std::function<void(PXContraption&)> OnRemoveAutomationRows;    // a contraption is about to go
    std::function<void(double ticks)> OnMoveAutomationPlayLine;    // the transport moved

    PXMainWindowHost& WindowHost() { return *windowHost; }

    // ---- the controls, as the form lays them out
    QWidget* ClientArea;  // the docks and the content area
    TDock *TopDock, *LeftDock, *RightDock, *BottomDock;
    TToolbar* StandardToolbar;
    TToolbarButton *NewToolButton, *OpenToolButton, *SaveToolButton, *CutToolButton, *CopyToolButton,
        *PasteToolButton, *UndoToolButton, *RedoToolButton;
    TToolbar* TransportToolbar;
    TToolbarButton *PlayFromStartToolButton, *PlayToolButton, *StopToolButton, *RecordToolButton, *GTSToolButton,
        *GTEToolButton, *LoopToolButton, *EnableAudioToolButton, *EnableMidiControllersToolButton;
    TToolbarSep *TransportSep1, *TransportSep2;  // beside the tempo group
    QLabel* Image1;
    QLabel* TimecodePanel;
    KWNumberEdit* TempoNumberEdit;
    TToolbar* InputMetersToolbar;
    TToolbar* OutputMetersToolbar;
    KWMeter* SoundInMeter;
    KWMeter* SoundOutMeter;
    std::array<KWMeter*, 8> InputMeters{};   // SoundIn, AuxIn1..7
    std::array<KWMeter*, 8> OutputMeters{};  // SoundOut, AuxOut1..7
    QWidget* ContentArea;
    QWidget* Panel2;  // the patcher pane
    KWPatcherPanel* PatcherPanel;
    TWinSplit* WinSplit1;
    TPatternedScrollBox* ScrollBox;  // the properties pane: parent of the open contraption windows
    TWinSplit* WinSplit2;
    QWidget* AutomationPanel;  // parent of the automation pane
    TStatusBar* StatusBar;
    QTimer* MeterAndClockUpdate;
    QTimer* CPULoadUpdate;

    // Menus and items.
    QMenu *FileMenu, *EditMenu, *ViewMenu, *ControlMenu, *HelpMenu;
    QAction *FileNewItem, *FileOpenItem, *FileRevertItem, *FileSaveItem, *FileSaveAsItem, *ExportAsWaveItem,
        *FileExitItem;
    QMenu* FileReopenItem;
    QAction *UndoItem, *RedoItem, *CutItem, *CopyItem, *PasteItem, *ClearItem, *SelectAllItem, *SettingsItem;
    QMenu* ToolbarsItem;
    QAction *StatusBarItem, *PatcherPaneItem, *PropertiesPaneItem, *AutomationPaneItem, *NotesWindowItem,
        *VolumeControlItem;
    QAction *EnableAudioItem, *EnableMIDIControllersItem, *ConfigureModulationItem, *PlayItem, *StopItem, *LoopItem,
        *GenerateSyncItem, *ChaseSyncItem;
    QAction *HelpTopicsItem, *HelpAboutItem;
    QMenu* ToolbarsMenu;  // hidden; its items move under View > Toolbars when the window is created
    QAction *StandardItem, *TransportItem, *InputMetersItem, *OutputMetersItem, *N15, *ConfigureLevelMetersItem;
    QMenu* MetersPopup;
    QMenu* PatcherObjectPopup;
    QAction *PatcherEditItem, *PatcherHelpItem, *PatcherCutItem, *PatcherCopyItem, *PatcherDeleteItem;
    QMenu* PatcherNoObjectPopup;
    QAction* PatcherPasteItem;
    QMenu* PatcherNewItem;

    // Patcher coordinates of the last right-button press in the patcher.
    int popupX = 0, popupY = 0;

protected:
    // Tab goes through the panes and the contraption windows in the properties pane
    // (MoveKeyboardFocus).
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void BuildForm();
    void BuildMenus();
    void BuildToolbars();
    void BuildContentArea();
    TToolbarButton* AddToolButton(TToolbar* bar, const char* name, const char* hint, int glyph);
    void ConnectCommands();
    void ConnectWindowHost();
    // Makes the automation pane inside AutomationPanel and connects it to the patch edits, the
    // clock display and the parameter menu.
    void ConnectAutomationPane();
    // Starts the engine; a device that fails is reported once and audio stays off. Whether it runs.
    bool StartEngine();
    void StopEngine();
    // Enabled states of Enable MIDI Controllers (item and button) and Chase Sync from the engine.
    void UpdateMidiCommandStates();
    // After the document was replaced (New, Open, Reopen, Revert).
    void DocumentReplaced(const std::string& previousPath);
    void FocusChanged();
    bool PatcherFocused() const;
    // The automation pane's rows of a contraption that is about to go.
    void RemoveAutomationRows(PXContraption& contraption);

    TRealTimeEngine& engine;

    PXCommandLineOptions commandLine;
    std::unique_ptr<BraskDocDialogs> documentDialogs;
    std::unique_ptr<BraskDocAppData> documentAppData;
    KWReloadManager recentFiles;
    int pasteOffsetX = 25, pasteOffsetY = 25;

    std::unique_ptr<PXPaneLayout> panes;
    std::unique_ptr<PXMeterAndClockDisplay> meterDisplay;
    std::unique_ptr<PXToolbarOrientation> toolbarOrientation;
    TDockUpdateHold toolbarHold;  // the restored toolbars wait for the window's real size
    std::unique_ptr<PXPatcherSync> patcher;
    std::unique_ptr<PXFileCommandStates> fileCommands;  // the document's observer while it lives
    std::unique_ptr<PXMainWindowHost> windowHost;
    std::vector<QMetaObject::Connection> focusedTextWatch;  // the focused text control's changes
    std::unique_ptr<PXTextFieldShortcuts> textFieldShortcuts;  // the menus' shortcuts act from text fields
    bool shown = false;   // the first show ran FormShow
    bool closed = false;  // FormClose has run: the document is gone
    bool destroyed = false;
};
