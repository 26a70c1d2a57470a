#include "PXMeterAndClockDisplay.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <mutex>

#include "KWMeter.h"
#include "KWNumberEdit.h"
#include "DQDynSigContext.h"
#include "KWMillisecondClock.h"
#include "MeterSnapshot.h"
#include "PXDocument.h"
#include "PXMidiControlServer.h"
#include "TContraptionForm.h"
#include "TRealTimeEngine.h"
#include "TStatusBar.h"

namespace {

constexpr int kTicksPerBeat = 24;
constexpr int kBeatsPerBar = 4;
constexpr int kLoadPanel = 0;
constexpr int kMessagePanel = 1;
constexpr int kTextInset = 2;  // pixels right of and below the panel's corner
constexpr int kMaxControllerSteps = 64;  // blocks made up at most after a long pause

}  // namespace

PXMeterAndClockDisplay::PXMeterAndClockDisplay(TRealTimeEngine& engine_, const Controls& controls_)
    : FlushContraptionWindows(FlushAllContraptionForms), engine(engine_), controls(controls_)
{
}

QString PXMeterAndClockDisplay::TimecodeText(int32_t ticks)
{
    const int32_t beats = ticks / kTicksPerBeat;
    return QString("%1 \u00B7 %2").arg(beats / kBeatsPerBar + 1).arg(beats % kBeatsPerBar + 1);
}

QString PXMeterAndClockDisplay::CpuLoadText(double load)
{
    // std::to_chars never reads the locale: the decimal point stays ".".
    char number[64];
    const auto end = std::to_chars(number, number + sizeof number, load * 100.0, std::chars_format::fixed, 2).ptr;
    return "CPU Load: " + QString::fromLatin1(number, static_cast<qsizetype>(end - number));
}

QString PXMeterAndClockDisplay::SilenceText(TRealTimeEngine::Silence silence, int channel)
{
    switch (silence) {
    case TRealTimeEngine::Silence::NoOutputInPatch:
        return QStringLiteral("Audio is on, but the patch has no SoundOut: nothing is played.");
    case TRealTimeEngine::Silence::NoOutputDevice: {
        const QString name = channel <= 0 ? QStringLiteral("SoundOut") : QStringLiteral("AuxOut%1").arg(channel);
        return QStringLiteral("Audio is on, but %1 has no device: choose one in Edit > Settings (F4).").arg(name);
    }
    case TRealTimeEngine::Silence::None:
        break;
    }
    return {};
}

void PXMeterAndClockDisplay::ShowWhySilent()
{
    int channel = -1;
    const TRealTimeEngine::Silence silence = engine.WhySilent(channel);
    controls.statusBar->SetPanelText(kMessagePanel, SilenceText(silence, channel));
}

void PXMeterAndClockDisplay::MeterUpdateTimerTimer()
{
    if (engine.IsRunning()) {
        ShowSnapshot(engine.GetMeterSnapshot());
        controllersStepped = false;
    } else if (engine.IsMidiControllersOpen()) {
        FollowControllersWithoutAudio();
    } else {
        controllersStepped = false;
    }
    // Controls follow MIDI and automation also while audio is off.
    const bool rows = Automation.HasRows && Automation.HasRows();
    if ((engine.IsMidiControllersOpen() || rows) && FlushContraptionWindows) FlushContraptionWindows();
}

void PXMeterAndClockDisplay::ShowSnapshot(const MeterSnapshot& snapshot)
{
    for (size_t k = 0; k < 8; ++k) {
        controls.inputMeters[k]->SetValues(0, snapshot.inputMeters[k].left);
        controls.inputMeters[k]->SetValues(1, snapshot.inputMeters[k].right);
    }
    for (size_t k = 0; k < 8; ++k) {
        controls.outputMeters[k]->SetValues(0, snapshot.outputMeters[k].left);
        controls.outputMeters[k]->SetValues(1, snapshot.outputMeters[k].right);
    }
    // Snapshots taken before a stop still arrive for a few buffers: from the moment the clock
    // stops, the transport's own text (Stop, Go to Start) stands.
    const PXDocument* document = PXDocument::Instance();
    if (snapshot.clockRunning && document && document->IsClockRunning()) {
        controls.timecode->setText(TimecodeText(snapshot.position));
        if (snapshot.chasing) controls.tempo->SetValue(snapshot.tempo);
        if (Automation.MovePlayLine) Automation.MovePlayLine(snapshot.position);
        if (!playingShown) {
            if (Automation.PlayingChanged) Automation.PlayingChanged(true);
            playingShown = true;
        }
    } else if (playingShown) {
        if (Automation.PlayingChanged) Automation.PlayingChanged(false);
        playingShown = false;
    }
}

// Without the audio thread nobody takes the queued controller values: this thread, the only
// consumer while audio is off (audio starts and stops on this thread too), delivers them and steps
// the controllers once for every block time that passed, so smoothing keeps its speed.
void PXMeterAndClockDisplay::FollowControllersWithoutAudio()
{
    PXDocument* document = PXDocument::Instance();
    if (!document) return;
    const uint32_t now = KWMilliseconds();
    int steps = 1;
    if (controllersStepped) {
        const double elapsed = static_cast<double>(static_cast<uint32_t>(now - lastControllerStep));
        steps = std::clamp(static_cast<int>(elapsed / TRealTimeEngine::kBlockMilliseconds), 0, kMaxControllerSteps);
    }
    if (steps == 0) return;
    lastControllerStep = now;
    controllersStepped = true;
    std::lock_guard graph(document->GetContext()->GetLock());
    TheMidiControlServer.Dispatch(now);
    for (int k = 0; k < steps; ++k) document->UpdateControllers();
}

void PXMeterAndClockDisplay::CPULoadUpdateTimer()
{
    // Audio on without a stream (no output in the patch): no buffers, no load to show; the last
    // stream's load is not kept.
    const bool stream = engine.WaveStream.IsActive();
    controls.statusBar->SetPanelText(kLoadPanel, stream ? CpuLoadText(engine.GetCpuLoad()) : QString());
    // Repainted every second even when the text stayed: an overload since shows in red.
    if (QWidget* panel = controls.statusBar->PanelWidget(kLoadPanel)) panel->update();
    timingLog.Write();
}

void PXMeterAndClockDisplay::StatusBarDrawPanel(TStatusBar* sender, int panel, QPainter& painter, const QRect& rect)
{
    if (panel != kLoadPanel || !engine.IsRunning()) return;
    const QPalette palette = sender->palette();
    painter.fillRect(rect, palette.color(QPalette::Button));
    // One exchange tests and clears: each overload is shown once, none is lost.
    const bool overload = engine.TestAndClearOverload();
    painter.setPen(overload ? QColor(Qt::red) : palette.color(QPalette::ButtonText));
    painter.drawText(rect.adjusted(kTextInset, kTextInset, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     sender->PanelText(kLoadPanel));
}

void PXMeterAndClockDisplay::Clear()
{
    for (KWMeter* meter : controls.inputMeters) meter->ClearValues();
    for (KWMeter* meter : controls.outputMeters) meter->ClearValues();
    controls.statusBar->SetPanelText(kLoadPanel, QString());
}
