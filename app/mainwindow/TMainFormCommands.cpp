// The main window's state routines and the commands its start-up runs.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <exception>
#include <unordered_map>

#include "KWMeter.h"
#include "KWNumberEdit.h"
#include "KWPatcherNode.h"
#include "KWPatcherPanel.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "TMainForm.h"
#include "TRealTimeEngine.h"
#include "TStatusBar.h"
#include "TToolbarButton.h"

namespace {

constexpr size_t kPatchHeaderLength = 13;  // "contraptions:"

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The text control that has the focus, if the focus is in one.
struct FocusedText {
    QLineEdit* line = nullptr;
    QPlainTextEdit* plain = nullptr;
    QTextEdit* rich = nullptr;

    FocusedText()
    {
        QWidget* w = QApplication::focusWidget();
        line = qobject_cast<QLineEdit*>(w);
        plain = qobject_cast<QPlainTextEdit*>(w);
        rich = qobject_cast<QTextEdit*>(w);
    }
    bool CanUndo() const
    {
        if (line) return line->isUndoAvailable();
        if (plain) return plain->document()->isUndoAvailable() && !plain->isReadOnly();
        if (rich) return rich->document()->isUndoAvailable() && !rich->isReadOnly();
        return false;
    }
    bool HasSelection() const
    {
        if (line) return line->hasSelectedText();
        if (plain) return plain->textCursor().hasSelection();
        if (rich) return rich->textCursor().hasSelection();
        return false;
    }
};

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

}  // namespace

bool TMainForm::ClipboardHasPatch() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    const QByteArray text = data->text().left(62).toUtf8();
    return static_cast<size_t>(text.size()) > kPatchHeaderLength && text.startsWith("contraptions:");
}

void TMainForm::FocusChanged() { UpdateEditControls(); }

void TMainForm::UpdateEditControls()
{
    if (destroyed) return;
    const bool patcherFocused = QApplication::focusWidget() == PatcherPanel;
    if (!patcherFocused) {
        const FocusedText focused;
        UndoItem->setEnabled(focused.CanUndo());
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
        UndoItem->setEnabled(false);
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
    } else {
        if (engine.IsMidiControllersOpen())
            MeterAndClockUpdate->start();
        else
            MeterAndClockUpdate->stop();
        EnableAudioItem->setChecked(false);
        EnableAudioToolButton->SetDown(false);
        CPULoadUpdate->stop();
        for (KWMeter* meter : InputMeters) meter->ClearValues();
        for (KWMeter* meter : OutputMeters) meter->ClearValues();
        StatusBar->SetPanelText(0, QString());
    }
    const bool midi = engine.IsMidiControllersOpen();
    EnableMidiControllersToolButton->SetDown(midi);
    EnableMIDIControllersItem->setChecked(midi);
    ChaseSyncItem->setChecked(engine.IsSyncInputOpen());
}

void TMainForm::RebuildPatcher()
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    setUpdatesEnabled(false);
    TempoNumberEdit->SetValue(document->GetTempo());
    // What follows rebuilds the panel from the document: none of it is an edit of the document.
    auto createConnection = std::exchange(PatcherPanel->OnCreateConnection, nullptr);
    auto deleteConnection = std::exchange(PatcherPanel->OnDeleteConnection, nullptr);
    auto deleteNode = std::exchange(PatcherPanel->OnDeleteNode, nullptr);
    PatcherPanel->Clear();
    std::unordered_map<PXContraption*, KWPatcherNode*> nodes;
    const int count = document->GetContraptionCount();
    for (int i = 0; i < count; ++i) {
        PXContraption* contraption = document->GetContraption(i);
        int x = 0, y = 0;
        contraption->GetPosition(x, y);
        nodes[contraption] = PatcherPanel->AddNode(x, y, QString::fromStdString(contraption->GetName()),
                                                   contraption->GetInletCount(), contraption->GetOutletCount(),
                                                   contraption);
    }
    for (int i = 0; i < count; ++i) {
        PXContraption* target = document->GetContraption(i);
        for (int c = 0; c < target->GetConnectionCount(); ++c) {
            const PXContraption::Connection connection = target->GetConnection(c);
            auto source = nodes.find(connection.source);
            if (source == nodes.end()) continue;
            PatcherPanel->AddConnection(source->second, connection.sourceOutlet, nodes[target], connection.inlet);
        }
    }
    PatcherPanel->ClearSelection();
    PatcherPanel->OnCreateConnection = std::move(createConnection);
    PatcherPanel->OnDeleteConnection = std::move(deleteConnection);
    PatcherPanel->OnDeleteNode = std::move(deleteNode);
    setUpdatesEnabled(true);
}

void TMainForm::InsertContraptionItemClick(QAction* item)
{
    PXDocument* document = PXDocument::Instance();
    if (!document || !item) return;
    PXContraption* contraption = document->NewContraption(item->data().toInt());
    if (!contraption) return;
    KWPatcherNode* node =
        PatcherPanel->AddNode(popupX, popupY, QString::fromStdString(contraption->GetName()),
                              contraption->GetInletCount(), contraption->GetOutletCount(), contraption);
    contraption->SetPosition(node->GetLeft(), node->GetTop());
    engine.RestartIfDevicesChanged();
    UpdateControls();
    UpdateEditControls();
}

void TMainForm::ShowTransportPosition(double ticks)
{
    if (PXDocument* document = PXDocument::Instance()) document->SetClockPosition(ticks);
    const long long beats = static_cast<long long>(ticks / PXDocument::kTicksPerBeat);
    TimecodePanel->setText(QString("%1 \u00B7 %2").arg(beats / 4 + 1).arg(beats % 4 + 1));
}

void TMainForm::StartEngine()
{
    try {
        WaitCursor wait;
        engine.Start();
    } catch (const std::exception& e) {
        // The device could not open: said once, audio stays off.
        QMessageBox::critical(this, "Tessivox", QString::fromLocal8Bit(e.what()));
        engine.Stop();
    }
}

void TMainForm::EnableAudioItemClick()
{
    if (EnableAudioItem->isChecked()) {
        WaitCursor wait;
        engine.Stop();
    } else {
        StartEngine();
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
