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

void TMainForm::FocusChanged() { UpdateEditControls(); }

void TMainForm::UpdateEditControls()
{
    if (destroyed) return;
    const PXFocusedTextEdit focused;
    UndoItem->setEnabled(focused.CanUndo());
    if (!PatcherFocused()) {
        const bool selection = focused.HasSelection();
        CutItem->setEnabled(selection);
        CopyItem->setEnabled(selection);
        ClearItem->setEnabled(selection);
        CutToolButton->setEnabled(selection);
        CopyToolButton->setEnabled(selection);
        const bool text = ClipboardHasText();
        PasteItem->setEnabled(text);
        PasteToolButton->setEnabled(text);
    } else {
        const bool nodes = PatcherPanel->GetSelectedNodeCount() > 0;
        CutItem->setEnabled(nodes);
        CopyItem->setEnabled(nodes);
        CutToolButton->setEnabled(nodes);
        CopyToolButton->setEnabled(nodes);
        ClearItem->setEnabled(nodes || PatcherPanel->GetSelectedConnectionCount() > 0);
        const bool patch = ClipboardHasPatch();
        PasteItem->setEnabled(patch);
        PasteToolButton->setEnabled(patch);
    }
    SelectAllItem->setEnabled(true);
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
    PXDocument* document = PXDocument::Instance();
    bool canSave = false, canRevert = false;
    if (document) document->GetCommandStates(canSave, canRevert);
    FileSaveItem->setEnabled(canSave);
    FileRevertItem->setEnabled(canRevert);
    recentFiles.BuildMenu(FileReopenItem, [this](const std::string& path) { ReopenItemClick(path); });
    FileReopenItem->menuAction()->setEnabled(FileReopenItem->isEnabled());
    ExportAsWaveItem->setEnabled(engine.IsSoundOutInUse());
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
    // The shortcut reaches here without the File menu's enabling: an export needs a SoundOut.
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
    EnableMIDIControllersItem->setEnabled(engine.CanEnableMidiControllers());
    ChaseSyncItem->setEnabled(engine.CanChaseSync());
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
        document->StartClock();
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
