/*
 * Builds the SoundIn window, which switches the contraption between its live input and a sound
 * file and controls playback of the file. UpdateControls copies every field of soundIn into the
 * widgets, and the handlers write back and end in ParameterEdited. The audio thread also writes
 * Active and the position, so the play button and the slider write them under the graph lock.
 * While the file plays, a one-second timer polls the position and resets the button when playback
 * stops. Choosing file or input also tells the engine to recheck its input devices.
 */
#include "TSoundInForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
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
#include "PXSoundIn.h"
#include "TRealTimeEngine.h"

TSoundInForm::TSoundInForm(PXContraption* c)
    : TContraptionForm(c, {342, 153}, QStringLiteral("SoundIn")),
      contraption(*static_cast<PXSoundInContraption*>(c)),
      soundIn(contraption.GetSoundIn())
{
    UseInputFileCheckBox = Add<QCheckBox>("UseInputFileCheckBox", {8, 22, 120, 17}, QStringLiteral("Use Input File"));
    Label1 = Add<QLabel>("Label1", {8, 47, 26, 13}, QStringLiteral("File:"));
    FilePanel = Add<QFrame>("FilePanel", {36, 42, 298, 22});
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
    TrackBar1 = Add<QSlider>("TrackBar1", {4, 70, 334, 24});
    TrackBar1->setOrientation(Qt::Horizontal);
    // The position is kept in ten-thousandths of the duration, with a tick at each tenth.
    // TrackPosition and TrackBar1Change convert to and from it.
    TrackBar1->setRange(0, 10000);
    TrackBar1->setPageStep(1000);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1000);
    DurationLabel = Add<QLabel>("DurationLabel", {150, 96, 184, 14});
    DurationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RewindCheckBox = Add<QCheckBox>("RewindCheckBox", {8, 100, 110, 17}, QStringLiteral("Auto Rewind"));
    LoopCheckBox = Add<QCheckBox>("LoopCheckBox", {8, 124, 60, 17}, QStringLiteral("Loop"));
    Label4 = Add<QLabel>("Label4", {76, 126, 36, 13}, QStringLiteral("Delay:"));
    DelayNumberEdit = Add<KWNumberEdit>("DelayNumberEdit", {112, 122, 60, 21});
    // The delay is shown in seconds, up to 600; the stored loopDelay is a thousand times that
    // value.
    DelayNumberEdit->SetMax(600);
    DelayNumberEdit->SetIncrement(1);
    DelayLabel = Add<QLabel>("DelayLabel", {176, 126, 60, 13}, QStringLiteral("(seconds)"));
    PlayStopButton = Add<QToolButton>("PlayStopButton", {296, 116, 38, 30});
    PlayStopButton->setIconSize(QSize(16, 16));
    SetPlayGlyph(PXTransportGlyph::Play);
    // Not started here; UpdateControls or a press on play starts it.
    Timer1.setInterval(1000);

    SoundfileDialog.title = QStringLiteral("Select a Soundfile...");
    SoundfileDialog.options = PXSoundfileDialog::ReadOnlyTicked | PXSoundfileDialog::HideReadOnly |
                              PXSoundfileDialog::PathMustExist | PXSoundfileDialog::FileMustExist;

    BindCheckBox(RewindCheckBox, "AutoRewind");
    BindCheckBox(LoopCheckBox, "Loop");
    connect(UseInputFileCheckBox, &QCheckBox::clicked, this, [this] { UseInputFileCheckBoxClick(); });
    connect(PlayStopButton, &QToolButton::clicked, this, [this] { PlayStopButtonClick(); });
    connect(TrackBar1, &QSlider::actionTriggered, this, [this] {
        // The slider's position is already the new one when its action is reported.
        TrackBar1Change(TrackBar1->sliderPosition());
    });
    DelayNumberEdit->OnChange = [this](QObject*, double v) { DelayNumberEditChange(v); };
    FileOpenButton->OnClick = [this](QObject*) { FileOpenButtonClick(); };
    FileCloseButton->OnClick = [this](QObject*) { FileCloseButtonClick(); };
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

int TSoundInForm::TrackPosition(double location, double duration)
{
    // A zero duration or a non-finite ratio gives 0 instead of an undefined cast.
    if (duration == 0.0 || !std::isfinite(location / duration)) return 0;
    // Clamped to the slider's range. For example, location 30000 of duration 120000 gives 0.25, so
    // 2500; any point past the end gives 10000.
    return static_cast<int>(std::trunc(std::clamp(location / duration, 0.0, 1.0) * 10000.0));
}

void TSoundInForm::SetPlayGlyph(PXTransportGlyph glyph)
{
    playGlyph = glyph;
    PlayStopButton->setIcon(TransportGlyph(glyph));
    PlayStopButton->setToolTip(glyph == PXTransportGlyph::Play ? QStringLiteral("Play") : QStringLiteral("Pause"));
}

void TSoundInForm::SetTrackPosition(int position)
{
    if (TrackBar1->isSliderDown()) return;  // the user holds it
    TrackBar1->setValue(position);
}

void TSoundInForm::EnableFileControls(bool on)
{
    // The play button is not in this list. UpdateControls and UseInputFileCheckBoxClick enable it
    // only when the file is also good.
    for (QWidget* w : std::initializer_list<QWidget*>{DelayLabel, FileCloseButton, FileOpenButton, FileNameLabel,
                                                      FileIconImage, Label4, DelayNumberEdit, LoopCheckBox,
                                                      RewindCheckBox, DurationLabel, TrackBar1, Label1})
        w->setEnabled(on);
}

void TSoundInForm::UpdateControls()
{
    const bool useFile = !soundIn.useADC.Get();
    UseInputFileCheckBox->setChecked(useFile);
    const char* file = soundIn.inputFile.Get();
    const QString name = QString::fromUtf8(file ? file : "");
    FileNameLabel->setText(AbbreviatePath(name, FileNameLabel->fontMetrics(), FileNameLabel->width()));
    FileNameLabel->setToolTip(name);
    // Blank with no file, the wave icon when fileIsGood is set, and the warning icon otherwise.
    fileIcon = name.isEmpty() ? PXFileIcon::Blank : soundIn.fileIsGood.Get() ? PXFileIcon::WaveFile : PXFileIcon::Exclamation;
    FileIconImage->setPixmap(FileIconPixmap(fileIcon, devicePixelRatioF()));
    RewindCheckBox->setChecked(soundIn.autoRewind.Get());
    LoopCheckBox->setChecked(soundIn.loop.Get());
    DelayNumberEdit->SetValue(soundIn.loopDelay.Get() * 0.001);
    // If the file is already playing when the controls are refreshed, the polling timer is
    // restarted so the slider follows it.
    if (soundIn.active.Get()) {
        SetPlayGlyph(PXTransportGlyph::Pause);
        Timer1.start();
    } else {
        SetPlayGlyph(PXTransportGlyph::Play);
    }
    int position = 0;
    if (soundIn.fileIsGood.Get()) {
        // Play needs both a good file and file mode.
        PlayStopButton->setEnabled(useFile);
        DurationLabel->setText(QStringLiteral("duration: ") +
                               QString::fromStdString(FormatSeconds(soundIn.duration.Get() * 0.001)));
        position = TrackPosition(soundIn.location.Get(), soundIn.duration.Get());
    } else {
        PlayStopButton->setEnabled(false);
        DurationLabel->clear();
    }
    // Stays zero when there is no good file, which parks the slider at its start.
    SetTrackPosition(position);
    EnableFileControls(useFile);
    // Lets the host refresh its own controls for this input too.
    if (PXContraptionWindowHost* host = ContraptionWindowHost()) host->UpdateMainControls();
}

void TSoundInForm::UseInputFileCheckBoxClick()
{
    const bool useFile = UseInputFileCheckBox->isChecked();
    PXUnderGraphLock(&soundIn, [&] {
        // Leaving file mode clears Active in the same locked step, so playback never stays active
        // once the live input is chosen.
        if (!useFile && soundIn.active.Get()) soundIn.active.Set(false);
        soundIn.useADC.Set(!useFile);
    });
    if (!useFile) SetPlayGlyph(PXTransportGlyph::Play);
    EnableFileControls(useFile);
    PlayStopButton->setEnabled(useFile && soundIn.fileIsGood.Get());
    ParameterEdited();
    // Whether input channel 0 takes a device has changed.
    if (TRealTimeEngine* engine = ContraptionWindowEngine()) engine->RestartIfDevicesChanged();
    if (PXContraptionWindowHost* host = ContraptionWindowHost()) host->UpdateMainControls();
}

void TSoundInForm::PlayStopButtonClick()
{
    // Under the graph lock: the audio thread also writes Active (at the end of the file), and a
    // press must not be lost between its test and its write.
    bool started = false, stopped = false;
    PXUnderGraphLock(&soundIn, [&] {
        if (soundIn.active.Get()) {
            soundIn.active.Set(false);
            stopped = true;
        } else if (soundIn.fileIsGood.Get()) {
            soundIn.active.Set(true);
            started = true;
        }
    });
    if (stopped) SetPlayGlyph(PXTransportGlyph::Play);
    if (started) {
        SetPlayGlyph(PXTransportGlyph::Pause);
        Timer1.start();
    }
    // A press with no good file and nothing playing changes nothing and reports no edit.
    if (started || stopped) ParameterEdited();
}

void TSoundInForm::Timer1Timer()
{
    // Runs once a second. The slider follows the audio thread's position. When Active has been
    // cleared, whether at the file's end or by a press, the button returns to Play and polling
    // stops.
    SetTrackPosition(TrackPosition(soundIn.location.Get(), soundIn.duration.Get()));
    if (!soundIn.active.Get()) {
        SetPlayGlyph(PXTransportGlyph::Play);
        Timer1.stop();
    }
}

void TSoundInForm::TrackBar1Change(int position)
{
    const double duration = soundIn.duration.Get();
    // With no file length there is no position to seek to.
    if (duration == 0.0) return;
    // Under the graph lock, so that the audio thread's own position update never overwrites it.
    PXUnderGraphLock(&soundIn, [&] { soundIn.location.Set(position * 0.0001 * duration); });
    ParameterEdited();
}

void TSoundInForm::DelayNumberEditChange(double value)
{
    // Converts seconds to the stored unit, so 2.5 becomes 2500.
    soundIn.loopDelay.Set(value * 1000.0);
    ParameterEdited();
}

void TSoundInForm::FileOpenButtonClick()
{
    const char* current = soundIn.inputFile.Get();
    // Opens on the current file, or, when none is set, on the remembered directory filtered to
    // .wav files.
    SoundfileDialog.fileName = current && *current ? QString::fromUtf8(current) : GetSoundfileDirectory() + QStringLiteral("/*.wav");
    // Cancelling leaves the file and the remembered directory as they were.
    if (!SoundfileDialog.Execute(this)) return;
    SetSoundfileDirectory(SoundfileDialog.fileName);
    // The contraption changes the file; UpdateControls then reads the new name, fileIsGood and
    // duration back.
    contraption.ChangeInputFile(SoundfileDialog.fileName.toUtf8().constData());
    UpdateControls();
    ParameterEdited();
}

void TSoundInForm::FileCloseButtonClick()
{
    // An empty name clears the file, after which UpdateControls shows the blank icon.
    contraption.ChangeInputFile("");
    UpdateControls();
    ParameterEdited();
}
