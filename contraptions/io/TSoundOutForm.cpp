/*
 * Builds the SoundOut window and keeps it in step with the recorder: clicks and combo changes
 * write commands or parameters to the PXSoundOut, with commands set under the graph lock, and
 * UpdateControls reads its state back to set enabling, glyphs and the file display. While
 * recording or playing, Timer1 ticks once a second to move the position bar, to switch a waiting
 * record glyph to Stop once recording begins, and to restore the idle controls after a Stop has
 * taken effect. Write errors are checked after each file change and on each tick. The remembered
 * playGlyph and recordGlyph let one button's handler redraw both buttons without changing the
 * other's glyph.
 */
#include "TSoundOutForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "DQNoteFormatting.h"
#include "KWFlatButton.h"
#include "KWNumberEdit.h"
#include "PXContraptionWindowHost.h"
#include "PXGraphLock.h"
#include "PXIOContraptions.h"
#include "PXRememberedDirectories.h"
#include "PXSoundOut.h"
#include "TRealTimeEngine.h"
#include "TSoundInForm.h"

// Members are initialized in declaration order, and contraption is declared before soundOut, which
// is taken from it; the cast takes c to be a PXSoundOutContraption.
TSoundOutForm::TSoundOutForm(PXContraption* c)
    : TContraptionForm(c, {342, 130}, QStringLiteral("SoundOut")),
      contraption(*static_cast<PXSoundOutContraption*>(c)),
      soundOut(contraption.GetSoundOut())
{
    Label1 = Add<QLabel>("Label1", {8, 25, 26, 13}, QStringLiteral("File:"));
    FilePanel = Add<QFrame>("FilePanel", {36, 20, 298, 22});
    FilePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FileIconImage = Add<QLabel>("FileIconImage", {3, 3, 16, 16}, QString(), FilePanel);
    FileNameLabel = Add<QLabel>("FileNameLabel", {22, 4, 232, 14}, QString(), FilePanel);
    FileOpenButton = Add<KWFlatButton>("FileOpenButton", {256, 3, 18, 16}, QStringLiteral("..."), FilePanel);
    FileOpenButton->setToolTip(QStringLiteral("Open File"));
    FileCloseButton = Add<KWFlatButton>("FileCloseButton", {276, 3, 18, 16}, QStringLiteral("r"), FilePanel);
    QFont glyphs = FileCloseButton->font();
    glyphs.setFamily(QStringLiteral("Marlett"));
    glyphs.setPixelSize(9);
    FileCloseButton->setFont(glyphs);
    FileCloseButton->setToolTip(QStringLiteral("Close File"));
    TrackBar1 = Add<QSlider>("TrackBar1", {4, 46, 334, 24});
    TrackBar1->setOrientation(Qt::Horizontal);
    // The 0..10000 range is the scale TSoundInForm::TrackPosition maps to: a position of 30000 in
    // a length of 120000 gives 2500.
    TrackBar1->setRange(0, 10000);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1000);
    TrackBar1->setAttribute(Qt::WA_TransparentForMouseEvents);  // shows the position only
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    DurationLabel = Add<QLabel>("DurationLabel", {150, 70, 184, 14});
    DurationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlayStopButton = Add<QToolButton>("PlayStopButton", {8, 94, 34, 28});
    RecordStopButton = Add<QToolButton>("RecordStopButton", {44, 94, 34, 28});
    PlayStopButton->setIconSize(QSize(16, 16));
    RecordStopButton->setIconSize(QSize(16, 16));
    Label2 = Add<QLabel>("Label2", {86, 84, 80, 13}, QStringLiteral("Record mode:"));
    RecModeComboBox = Add<QComboBox>("RecModeComboBox", {86, 99, 76, 21});
    RecModeComboBox->addItems({QStringLiteral("Append"), QStringLiteral("Overwrite")});
    Label3 = Add<QLabel>("Label3", {166, 84, 80, 13}, QStringLiteral("Punch mode:"));
    PunchModeComboBox = Add<QComboBox>("PunchModeComboBox", {166, 99, 96, 21});
    PunchModeComboBox->addItems({QStringLiteral("Manual"), QStringLiteral("SoundIn Sync"), QStringLiteral("Timed")});
    RecDurationNumberEdit = Add<KWNumberEdit>("RecDurationNumberEdit", {266, 99, 48, 21});
    RecDurationNumberEdit->SetMin(0.1);
    RecDurationNumberEdit->SetMax(10000);
    RecDurationNumberEdit->SetValue(1);
    RecDurationNumberEdit->SetIncrement(1);
    RecDurationNumberEdit->SetAutoIncrement(false);
    RecDurationNumberEdit->SetIntegersOnly(true);  // the recording length is whole seconds
    SecsLabel = Add<QLabel>("SecsLabel", {314, 103, 28, 13}, QStringLiteral("(sec)"));
    // Starting glyphs only; UpdateControls sets the ones the recorder's state calls for.
    SetGlyphs(PXTransportGlyph::Play, PXTransportGlyph::Record);
    // The timer is started only by a record or play command or by UpdateControls in a running
    // state, and stopped by Timer1Timer once the recorder is idle after a Stop.
    Timer1.setInterval(1000);

    SoundfileDialog.options = PXSoundfileDialog::HideReadOnly | PXSoundfileDialog::PathMustExist;
    // Returning false refuses the chosen file, so the dialog accepts only files in the one
    // supported format.
    SoundfileDialog.formatCheck = [this](const WaveFileStats& stats) { return ShowFormatNotSupported(stats, this); };

    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(RecordStopButton, &QToolButton::clicked, this, [this] { RecordStopButtonClick(); });
    connect(PlayStopButton, &QToolButton::clicked, this, [this] { PlayStopButtonClick(); });
    connect(RecModeComboBox, &QComboBox::activated, this, [this](int i) { RecModeComboBoxChange(i); });
    connect(PunchModeComboBox, &QComboBox::activated, this, [this](int i) { PunchModeComboBoxChange(i); });
    RecDurationNumberEdit->OnChange = [this](QObject*, double v) { RecDurationNumberEditChange(v); };
    FileOpenButton->OnClick = [this](QObject*) { FileOpenButtonClick(); };
    FileCloseButton->OnClick = [this](QObject*) { FileCloseButtonClick(); };
    FormShow();
}

bool TSoundOutForm::ShowFormatNotSupported(const WaveFileStats& stats, QWidget* parent)
{
    // Every one of the three values must match exactly, the rate compared as a double to 44100.0;
    // anything else shows the warning.
    if (stats.sampleRate == 44100.0 && stats.bytesPerSample == 2 && stats.channels == 2) return true;
    QMessageBox::warning(parent, QString::fromLatin1(kFormatCaption), QString::fromLatin1(kFormatText));
    return false;
}

void TSoundOutForm::SetGlyphs(PXTransportGlyph play, PXTransportGlyph record)
{
    playGlyph = play;
    recordGlyph = record;
    PlayStopButton->setIcon(TransportGlyph(play));
    PlayStopButton->setToolTip(play == PXTransportGlyph::Play ? QStringLiteral("Play") : QStringLiteral("Stop"));
    RecordStopButton->setIcon(TransportGlyph(record));
    RecordStopButton->setToolTip(record == PXTransportGlyph::Record ? QStringLiteral("Record") : QStringLiteral("Stop"));
}

bool TSoundOutForm::AudioRunning() const
{
    // With no engine known, commands are still sent, as if audio ran.
    const TRealTimeEngine* engine = ContraptionWindowEngine();
    return !engine || engine->IsRunning();
}

void TSoundOutForm::FormShow()
{
    RecModeComboBox->setCurrentIndex(soundOut.fileMode.Get());
    PunchModeComboBox->setCurrentIndex(soundOut.punchMode.Get());
}

void TSoundOutForm::ShowPosition()
{
    const double length = soundOut.length.Get();
    // The length is scaled by 0.001 for FormatSeconds, and the bar's position uses the same units
    // as the length, so their ratio needs no scaling.
    DurationLabel->setText(QStringLiteral("duration: ") + QString::fromStdString(FormatSeconds(length * 0.001)));
    TrackBar1->setValue(TSoundInForm::TrackPosition(soundOut.position.Get(), length));
}

void TSoundOutForm::EnableDuration()
{
    // Punch mode 2 is the third combo item, "Timed"; the combo is disabled with no file, which
    // also disables the duration.
    const bool on = soundOut.punchMode.Get() == 2 && PunchModeComboBox->isEnabled();
    RecDurationNumberEdit->setEnabled(on);
    SecsLabel->setEnabled(on);
}

void TSoundOutForm::UpdateControls()
{
    const char* file = soundOut.outputFile.Get();
    const QString name = QString::fromUtf8(file ? file : "");
    const int32_t state = soundOut.GetState();
    FileNameLabel->setText(AbbreviatePath(name, FileNameLabel->fontMetrics(), FileNameLabel->width()));
    FileNameLabel->setToolTip(name);
    // Blank with no name, the wave icon when the recorder has a file, and the exclamation when a
    // name is set but the recorder reports no file.
    fileIcon = name.isEmpty() ? PXFileIcon::Blank : state != PXSoundOut::NoFile ? PXFileIcon::WaveFile : PXFileIcon::Exclamation;
    FileIconImage->setPixmap(FileIconPixmap(fileIcon, devicePixelRatioF()));
    if (state == PXSoundOut::NoFile) {
        DurationLabel->clear();
        TrackBar1->setValue(0);
    } else {
        ShowPosition();
    }
    // Play and Record stay the glyphs unless the state below swaps one for Stop; the default case
    // leaves enabling as it was.
    PXTransportGlyph play = PXTransportGlyph::Play, record = PXTransportGlyph::Record;
    switch (state) {
    case PXSoundOut::NoFile:
        PlayStopButton->setEnabled(false);
        RecordStopButton->setEnabled(false);
        RecModeComboBox->setEnabled(false);
        PunchModeComboBox->setEnabled(false);
        break;
    case PXSoundOut::Idle:
        PlayStopButton->setEnabled(true);
        RecordStopButton->setEnabled(true);
        RecModeComboBox->setEnabled(true);
        PunchModeComboBox->setEnabled(true);
        break;
    case PXSoundOut::Recording:
    case PXSoundOut::WaitingForSoundIn:
        PlayStopButton->setEnabled(false);
        RecordStopButton->setEnabled(true);
        record = PXTransportGlyph::Stop;
        RecModeComboBox->setEnabled(false);
        PunchModeComboBox->setEnabled(true);
        Timer1.start();
        break;
    case PXSoundOut::Playing:
        PlayStopButton->setEnabled(true);
        play = PXTransportGlyph::Stop;
        RecordStopButton->setEnabled(false);
        RecModeComboBox->setEnabled(false);
        PunchModeComboBox->setEnabled(true);
        Timer1.start();
        break;
    default:
        break;
    }
    SetGlyphs(play, record);
    // EnableDuration must follow the switch, because it reads whether the punch combo was just
    // enabled.
    RecDurationNumberEdit->SetValue(soundOut.recordDuration.Get());
    EnableDuration();
    RecModeComboBox->setCurrentIndex(soundOut.fileMode.Get());
    PunchModeComboBox->setCurrentIndex(soundOut.punchMode.Get());
}

void TSoundOutForm::RecordStopButtonClick()
{
    const int32_t state = soundOut.GetState();
    // Stop ends both a recording and one still waiting for the SoundIn.
    if (state == PXSoundOut::Recording || state == PXSoundOut::WaitingForSoundIn) {
        PXUnderGraphLock(&soundOut, [&] { soundOut.action.Set(PXSoundOut::Stop); });
        return;
    }
    if (state == PXSoundOut::NoFile) return;
    if (!AudioRunning()) {
        // A command given with audio off would start recording whenever audio next starts.
        QApplication::beep();
        return;
    }
    PXUnderGraphLock(&soundOut, [&] { soundOut.action.Set(PXSoundOut::Record); });
    // Punch mode 1 is "SoundIn Sync": the record button shows RecordPaused until Timer1Timer sees
    // the state become Recording.
    waiting = soundOut.punchMode.Get() == 1;
    SetGlyphs(playGlyph, waiting ? PXTransportGlyph::RecordPaused : PXTransportGlyph::Stop);
    PlayStopButton->setEnabled(false);
    RecModeComboBox->setEnabled(false);
    Timer1.start();
}

void TSoundOutForm::PlayStopButtonClick()
{
    const int32_t state = soundOut.GetState();
    if (state == PXSoundOut::Playing) {
        PXUnderGraphLock(&soundOut, [&] { soundOut.action.Set(PXSoundOut::Stop); });
        // The glyph and the record button change at once, without waiting for the recorder to
        // report Idle.
        SetGlyphs(PXTransportGlyph::Play, recordGlyph);
        RecordStopButton->setEnabled(true);
        return;
    }
    if (state == PXSoundOut::NoFile) return;
    if (!AudioRunning()) {
        QApplication::beep();
        return;
    }
    // A play command is sent only when a file is open and audio runs; otherwise it returns or
    // beeps, as recording does.
    PXUnderGraphLock(&soundOut, [&] { soundOut.action.Set(PXSoundOut::Play); });
    SetGlyphs(PXTransportGlyph::Stop, recordGlyph);
    RecordStopButton->setEnabled(false);
    Timer1.start();
}

void TSoundOutForm::Timer1Timer()
{
    ShowPosition();
    const int32_t state = soundOut.GetState();
    // The waiting flag is cleared on the first tick that finds recording under way, so the glyph
    // switches only once.
    if (state == PXSoundOut::Recording && waiting) {
        waiting = false;
        SetGlyphs(playGlyph, PXTransportGlyph::Stop);
    }
    // The idle controls come back only when the last command was Stop and the recorder has gone
    // idle.
    if (state == PXSoundOut::Idle && soundOut.action.Get() == PXSoundOut::Stop) {
        SetGlyphs(PXTransportGlyph::Play, PXTransportGlyph::Record);
        PlayStopButton->setEnabled(true);
        RecordStopButton->setEnabled(true);
        RecModeComboBox->setEnabled(true);
        Timer1.stop();
    }
    // Write errors are checked on every tick while the timer runs.
    if (soundOut.TestAndClearWriteError()) ReportWriteError();
}

void TSoundOutForm::ReportWriteError()
{
    // The controls are refreshed before the modal message, so the window shows the state after the
    // error while the message is up.
    UpdateControls();
    QMessageBox::warning(this, QStringLiteral("Tessivox"), QString::fromLatin1(kWriteErrorText));
}

void TSoundOutForm::RecModeComboBoxChange(int index)
{
    // The combo index is stored as the mode itself: 0 Append, 1 Overwrite.
    soundOut.fileMode.Set(index);
    ParameterEdited();
}

void TSoundOutForm::PunchModeComboBoxChange(int index)
{
    soundOut.punchMode.Set(index);
    // EnableDuration reads punchMode, so it must come after the Set.
    EnableDuration();
    ParameterEdited();
}

void TSoundOutForm::RecDurationNumberEditChange(double value)
{
    // The value is truncated and clamped into the int32_t range before the cast: 12.7 becomes 12,
    // and a value above 2147483647 becomes 2147483647.
    soundOut.recordDuration.Set(static_cast<int32_t>(std::clamp(std::trunc(value), 0.0, 2147483647.0)));
    ParameterEdited();
}

void TSoundOutForm::FileOpenButtonClick()
{
    const char* current = soundOut.outputFile.Get();
    // The dialog opens on the current output file, or on "Untitled.wav" in the remembered output
    // directory when there is none.
    SoundfileDialog.fileName =
        current && *current ? QString::fromUtf8(current) : GetOutputDirectory() + QStringLiteral("/Untitled.wav");
    // A cancelled dialog changes nothing.
    if (!SoundfileDialog.Execute(this)) return;
    SetOutputDirectory(SoundfileDialog.fileName);
    // The recorder's own path: a recording in progress is flushed and finished first.
    contraption.ChangeOutputFile(SoundfileDialog.fileName.toUtf8().constData());
    // Changing the file can finish a recording, so its write error is checked here and not left
    // for a tick.
    if (soundOut.TestAndClearWriteError()) ReportWriteError();
    UpdateControls();
    ParameterEdited();
}

void TSoundOutForm::FileCloseButtonClick()
{
    // An empty path closes the output file; the same write error check follows.
    contraption.ChangeOutputFile("");
    if (soundOut.TestAndClearWriteError()) ReportWriteError();
    UpdateControls();
    ParameterEdited();
}
