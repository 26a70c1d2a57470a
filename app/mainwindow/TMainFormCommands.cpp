// The main window's patcher, File, Edit and Control commands and the state routines that follow
// them. Each handler forwards to its owner (the document, the patcher sync, the engine, the focused
// text control) and brings the window's controls up to date.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <exception>
#include <string>

#include "KWMeter.h"
#include "KWNumberEdit.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "PXAutoCreatedForms.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "PXFileCommandStates.h"
#include "PXFocusedTextEdit.h"
#include "PXMeterAndClockDisplay.h"
#include "PXPatchText.h"
#include "PXPatcherSync.h"
#include "PXRememberedDirectories.h"
#include "PXWindowGuards.h"
#include "SoundfilePaths.h"
#include "TExportAsWaveForm.h"
#include "TMainForm.h"
#include "TRealTimeEngine.h"
#include "TStatusBar.h"
#include "TToolbarButton.h"

namespace {

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

std::string DocumentPath(const PXDocument& document) { return document.GetPath() ? document.GetPath() : ""; }

// Sound files named relative to the document are looked for beside the document in use.
void FollowDocumentDirectory(const PXDocument& document) { SoundfilePaths::SetDocumentDirectory(DocumentPath(document)); }

// Runs `f` at the end of a scope, on every way out.
template <class F>
class AtScopeEnd {
public:
    explicit AtScopeEnd(F f) : f(std::move(f)) {}
    ~AtScopeEnd() { f(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F f;
};

}  // namespace

// ---- state -------------------------------------------------------------------------------------

bool TMainForm::ClipboardHasPatch() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    return PXPatchText::IsPatchText(data->text().left(PXPatchText::kProbeLength).toStdString());
}

bool TMainForm::PatcherFocused() const { return QApplication::focusWidget() == PatcherPanel; }

void TMainForm::FocusChanged()
{
    // The Edit commands follow the focused text control's selection and undo state as they change,
    // not only when the focus moves.
    for (const QMetaObject::Connection& c : focusedTextWatch) disconnect(c);
    focusedTextWatch = PXFocusedTextEdit().Watch(this, [this] { UpdateEditControls(); });
    UpdateEditControls();
}

void TMainForm::UpdateEditControls()
{
    if (destroyed) return;
    const PXFocusedTextEdit focused;
    UndoItem->setEnabled(focused.CanUndo());
    bool cut = false, copy = false, clear = false, paste = false, selectAll = false;
    if (PatcherFocused()) {
        const bool nodes = PatcherPanel->GetSelectedNodeCount() > 0;
        cut = copy = nodes;
        clear = nodes || PatcherPanel->GetSelectedConnectionCount() > 0;
        paste = ClipboardHasPatch();
        selectAll = true;
    } else {
        // Only what the focused control can do: a command that would do nothing is greyed, so its
        // shortcut does nothing either, as the menu shows.
        const bool selection = focused.HasSelection();
        copy = selection;
        cut = clear = selection && focused.IsEditable();
        paste = focused.IsEditable() && ClipboardHasText();
        selectAll = focused.IsText();
    }
    CutItem->setEnabled(cut);
    CopyItem->setEnabled(copy);
    ClearItem->setEnabled(clear);
    CutToolButton->setEnabled(cut);
    CopyToolButton->setEnabled(copy);
    PasteItem->setEnabled(paste);
    PasteToolButton->setEnabled(paste);
    SelectAllItem->setEnabled(selectAll);
}

void TMainForm::UpdateControls()
{
    if (destroyed) return;
    PXDocument* document = PXDocument::Instance();
    const bool playing = document && document->IsClockRunning();
    PlayToolButton->SetDown(playing);
    PlayItem->setChecked(playing);
    if (engine.IsRunning()) {
        EnableAudioItem->setChecked(true);
        EnableAudioToolButton->SetDown(true);
        CPULoadUpdate->start();
        MeterAndClockUpdate->start();
        // A restart without an output channel stopped the stream: its load goes at once.
        if (!engine.WaveStream.IsActive()) meterDisplay->CPULoadUpdateTimer();
    } else {
        if (engine.IsMidiControllersOpen())
            MeterAndClockUpdate->start();
        else
            MeterAndClockUpdate->stop();
        EnableAudioItem->setChecked(false);
        EnableAudioToolButton->SetDown(false);
        CPULoadUpdate->stop();
        meterDisplay->Clear();
    }
    const bool midi = engine.IsMidiControllersOpen();
    EnableMidiControllersToolButton->SetDown(midi);
    EnableMIDIControllersItem->setChecked(midi);
    ChaseSyncItem->setChecked(engine.IsSyncInputOpen());
    UpdateMidiCommandStates();
    meterDisplay->ShowWhySilent();
}

void TMainForm::UpdateMidiCommandStates()
{
    // The button and the item agree at all times, not only while the Control menu is open. An
    // input that is open stays switchable off, also when its device was set to none meanwhile.
    const bool midi = engine.CanEnableMidiControllers() || engine.IsMidiControllersOpen();
    EnableMIDIControllersItem->setEnabled(midi);
    EnableMidiControllersToolButton->setEnabled(midi);
    ChaseSyncItem->setEnabled(engine.CanChaseSync() || engine.IsSyncInputOpen());
}

void TMainForm::ShowTransportPosition(double ticks)
{
    if (PXDocument* document = PXDocument::Instance()) document->SetClockPosition(ticks);
    const long long beats = static_cast<long long>(ticks / PXDocument::kTicksPerBeat);
    TimecodePanel->setText(QString("%1 \u00B7 %2").arg(beats / 4 + 1).arg(beats % 4 + 1));
    if (OnMoveAutomationPlayLine) OnMoveAutomationPlayLine(ticks);
}

// ---- patcher pane --------------------------------------------------------------------------------

void TMainForm::RebuildPatcher()
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    if (OnClearAutomationRows) OnClearAutomationRows();
    {
        PXUpdateLock lock(this);
        TempoNumberEdit->SetValue(document->GetTempo());
        patcher->Rebuild();
    }
    if (OnRebuildAutomationRows) OnRebuildAutomationRows();
}

void TMainForm::RemoveAutomationRows(PXContraption& contraption)
{
    if (OnRemoveAutomationRows) OnRemoveAutomationRows(contraption);
}

void TMainForm::InsertContraptionItemClick(QAction* item)
{
    if (item) patcher->Insert(item->data().toInt(), QPoint(popupX, popupY));
}

void TMainForm::PatcherPanelMouseDown(Qt::MouseButton button, int x, int y)
{
    // The press has changed the selection (a right click selects the node under it): the Edit
    // commands and their shortcuts follow it at once.
    UpdateEditControls();
    if (button != Qt::RightButton) return;
    popupX = x;
    popupY = y;
    const bool nodes = PatcherPanel->GetSelectedNodeCount() > 0;
    const bool connections = PatcherPanel->GetSelectedConnectionCount() > 0;
    if (!nodes && !connections) {
        PatcherPanel->PopupMenu = PatcherNoObjectPopup;
        PatcherPasteItem->setEnabled(ClipboardHasPatch());
        PXDocument* document = PXDocument::Instance();
        // The items of the category submenus follow their makers; items directly under New stay.
        for (QAction* entry : PatcherNewItem->actions()) {
            if (!entry->menu()) continue;
            for (QAction* item : entry->menu()->actions())
                item->setEnabled(document && document->CanNewContraption(item->data().toInt()));
        }
        return;
    }
    PatcherPanel->PopupMenu = PatcherObjectPopup;
    PatcherCopyItem->setEnabled(nodes);
    PatcherCutItem->setEnabled(nodes);
    PatcherHelpItem->setEnabled(nodes);
    bool windows = false;
    for (int i = 0; i < PatcherPanel->GetSelectedNodeCount(); ++i) {
        const auto* contraption = static_cast<const PXContraption*>(PatcherPanel->GetSelectedNode(i)->Data);
        if (contraption && contraption->HasForm()) windows = true;
    }
    PatcherEditItem->setEnabled(nodes && windows);
}

void TMainForm::PatcherPanelDblClick()
{
    patcher->ShowSelectedWindows();
    // A window that opened takes the mouse (a plug-in's editor may take the button's release): the
    // press that completes the double click drags nothing.
    PatcherPanel->EndMouseAction();
}
void TMainForm::PatcherEditItemClick() { patcher->ShowSelectedWindows(); }
void TMainForm::PatcherHelpItemClick() { patcher->ShowSelectedHelp(); }
void TMainForm::PatcherDeleteItemClick() { patcher->DeleteSelection(); }

void TMainForm::PatcherPasteItemClick()
{
    pasteOffsetX = popupX;
    pasteOffsetY = popupY;
    PatcherPanel->setFocus(Qt::PopupFocusReason);
    PasteItemClick();
}

// ---- File menu -----------------------------------------------------------------------------------

void TMainForm::FileMenuClick()
{
    // Save, Revert and Export follow the document at all times; read again here all the same.
    fileCommands->Update();
    recentFiles.BuildMenu(FileReopenItem, [this](const std::string& path) { ReopenItemClick(path); });
    FileReopenItem->menuAction()->setEnabled(FileReopenItem->isEnabled());
}

void TMainForm::DocumentReplaced(const std::string& previousPath)
{
    engine.RestartIfDevicesChanged();
    recentFiles.Add(previousPath);
    RebuildPatcher();
}

void TMainForm::FileNewItemClick()
{
    if (PXDocument* document = PXDocument::Instance()) {
        const std::string previous = DocumentPath(*document);
        if (document->New()) DocumentReplaced(previous);
        FollowDocumentDirectory(*document);
    }
    UpdateCaption();
    UpdateControls();
    UpdateEditControls();
}

void TMainForm::FileOpenItemClick()
{
    if (PXDocument* document = PXDocument::Instance()) {
        const std::string previous = DocumentPath(*document);
        if (document->Open()) {
            DocumentReplaced(previous);
            UpdateCaption();
        }
        FollowDocumentDirectory(*document);
    }
    UpdateEditControls();
    UpdateControls();
}

void TMainForm::ReopenItemClick(const std::string& path)
{
    if (PXDocument* document = PXDocument::Instance()) {
        SetDocumentDirectory(QString::fromStdString(path));
        const std::string previous = DocumentPath(*document);
        // Sound files beside the document are found while it is read.
        SoundfilePaths::SetDocumentDirectory(path);
        if (document->OpenFile(path.c_str())) DocumentReplaced(previous);
        FollowDocumentDirectory(*document);
    }
    UpdateEditControls();
    UpdateCaption();
    UpdateControls();
}

void TMainForm::FileRevertItemClick()
{
    if (PXDocument* document = PXDocument::Instance()) {
        if (document->Revert()) {
            engine.RestartIfDevicesChanged();
            RebuildPatcher();
        }
    }
    UpdateEditControls();
    UpdateControls();
}

void TMainForm::FileSaveItemClick()
{
    if (PXDocument* document = PXDocument::Instance()) {
        document->Save();
        FollowDocumentDirectory(*document);
    }
    UpdateCaption();
}

void TMainForm::FileSaveAsItemClick()
{
    if (PXDocument* document = PXDocument::Instance()) {
        document->SaveAs();
        FollowDocumentDirectory(*document);
    }
    UpdateCaption();
}

void TMainForm::ExportAsWaveItemClick()
{
    // An export needs a SoundOut (the item is greyed without one; a caller may not have looked).
    if (!ExportAsWaveForm || !engine.IsSoundOutInUse()) return;
    const bool wasRunning = engine.IsRunning();
    if (wasRunning) StopEngine();
    // The engine comes back however the export ends: done, cancelled, failed or thrown.
    AtScopeEnd restart([this, wasRunning] {
        if (wasRunning) StartEngine();
        UpdateControls();
    });
    ExportAsWaveForm->exec();
}

// ---- Edit menu -----------------------------------------------------------------------------------

void TMainForm::UndoItemClick()
{
    PXFocusedTextEdit().Undo();
    UpdateEditControls();
}

void TMainForm::RedoItemClick() {}

void TMainForm::CutItemClick()
{
    if (PatcherFocused()) {
        CopyToClipboard();
        patcher->DeleteSelection();
    } else {
        PXFocusedTextEdit().Cut();
    }
    UpdateEditControls();
}

void TMainForm::CopyItemClick()
{
    if (PatcherFocused()) {
        CopyToClipboard();
        pasteOffsetX += 25;
        pasteOffsetY += 25;
    } else {
        PXFocusedTextEdit().Copy();
    }
    UpdateEditControls();
}

void TMainForm::PasteItemClick()
{
    if (!PatcherFocused()) {
        PXFocusedTextEdit().Paste();
    } else if (ClipboardHasPatch()) {
        const std::string text = QGuiApplication::clipboard()->text().toStdString();
        {
            PXUpdateLock lock(this);
            patcher->Paste(text, QPoint(pasteOffsetX, pasteOffsetY));
        }
        pasteOffsetX += 25;
        pasteOffsetY += 25;
    }
    UpdateEditControls();
}

void TMainForm::ClearItemClick()
{
    if (PatcherFocused())
        patcher->DeleteSelection();
    else
        PXFocusedTextEdit().Clear();
    UpdateEditControls();
}

void TMainForm::SelectAllItemClick()
{
    if (PatcherFocused())
        PatcherPanel->SelectAll();
    else
        PXFocusedTextEdit().SelectAll();
    UpdateEditControls();
}

void TMainForm::CopyToClipboard()
{
    QPoint corner;
    const std::string text = patcher->CopySelection(corner);
    if (text.empty()) return;
    pasteOffsetX = corner.x();
    pasteOffsetY = corner.y();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// ---- Control menu and transport --------------------------------------------------------------

void TMainForm::ControlMenuClick()
{
    EnableAudioItem->setEnabled(engine.CanEnableAudio());
    UpdateMidiCommandStates();
}

bool TMainForm::StartEngine()
{
    QString failure;
    try {
        PXWaitCursor wait;
        engine.Start();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (failure.isNull()) return engine.IsRunning();
    // The device could not open: audio stays off, and the message is shown once.
    engine.Stop();
    QMessageBox::critical(this, "Tessivox", failure);
    return false;
}

void TMainForm::StopEngine()
{
    PXWaitCursor wait;
    engine.Stop();
}

void TMainForm::EnableAudioItemClick()
{
    if (EnableAudioItem->isChecked())
        StopEngine();
    else
        StartEngine();
    UpdateControls();
}

void TMainForm::EnableMIDIControllersItemClick()
{
    // Without a device there is nothing to open (the button and the item are greyed then).
    if (!EnableMIDIControllersItem->isChecked() && !engine.CanEnableMidiControllers()) {
        UpdateControls();
        return;
    }
    try {
        if (EnableMIDIControllersItem->isChecked())
            engine.CloseMidiControllers();
        else
            engine.OpenMidiControllers();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Tessivox", QString::fromLocal8Bit(e.what()));
    }
    UpdateControls();
}

void TMainForm::ChaseSyncItemClick()
{
    if (!ChaseSyncItem->isChecked() && !engine.CanChaseSync()) {
        UpdateControls();
        return;
    }
    try {
        if (ChaseSyncItem->isChecked())
            engine.CloseSyncInput();
        else
            engine.OpenSyncInput();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Tessivox", QString::fromLocal8Bit(e.what()));
    }
    UpdateControls();
}

void TMainForm::PlayFromStartToolButtonClick()
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    if (!document->IsClockRunning()) {
        ShowTransportPosition(0);
        document->PlayFromSongStart();
        if (!engine.IsRunning()) StartEngine();
    } else {
        document->StopClock();
    }
    UpdateControls();
}

void TMainForm::PlayToolButtonClick()
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    if (!document->IsClockRunning()) {
        // At the song's start (after Go to Start, or before anything played) it plays as Play From
        // Start does: every play from the start sounds the same.
        if (document->GetClockPosition() == 0.0)
            document->PlayFromSongStart();
        else
            document->StartClock();
        if (!engine.IsRunning()) StartEngine();
    } else {
        document->StopClock();
    }
    UpdateControls();
}

void TMainForm::StopToolButtonClick()
{
    if (PXDocument* document = PXDocument::Instance()) document->StopClock();
    UpdateControls();
}

void TMainForm::GTSToolButtonClick()
{
    if (PXDocument* document = PXDocument::Instance()) document->StopClock();
    ShowTransportPosition(0);
    UpdateControls();
}

void TMainForm::TempoNumberEditChange(double value)
{
    if (PXDocument* document = PXDocument::Instance()) document->SetTempo(value);
}
