/*
 * Builds the LoopPlayer window's controls at fixed positions and binds the two check boxes to
 * properties by name. The number edits and the file choice write straight to the processor's
 * properties, each followed by ParameterEdited. UpdateControls reads the properties back into the
 * controls. The file name is cut down to fit its label, the full name goes in the tooltip, and an
 * icon shows whether the name is empty, names a file that exists, or names one that does not.
 */
#include "TLoopPlayerForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "KWFlatButton.h"
#include "KWNumberEdit.h"
#include "PXLoopPlayer.h"
#include "PXRememberedDirectories.h"
#include "SoundfilePaths.h"

TLoopPlayerForm::TLoopPlayerForm(PXContraption* contraption)
    : TContraptionForm(contraption, {342, kHeaderHeight + 70}, QStringLiteral("LoopPlayer")), player(ProcessorAs<PXLoopPlayer>())
{
    FileLabel = Add<QLabel>("FileLabel", {8, 31, 26, 13}, QStringLiteral("File:"));
    FilePanel = Add<QFrame>("FilePanel", {36, 26, 298, 22});
    FilePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // These are created inside FilePanel, so their rectangles are relative to the panel, not the
    // form.
    FileIconImage = Add<QLabel>("FileIconImage", {3, 3, 16, 16}, QString(), FilePanel);
    FileNameLabel = Add<QLabel>("FileNameLabel", {22, 4, 252, 14}, QString(), FilePanel);
    FileOpenButton = Add<KWFlatButton>("FileOpenButton", {276, 3, 18, 16}, QStringLiteral("..."), FilePanel);
    FileOpenButton->setToolTip(QStringLiteral("Select File"));

    MuteCheckBox = Add<QCheckBox>("MuteCheckBox", {8, 58, 52, 17}, QStringLiteral("Mute"));
    StretchCheckBox = Add<QCheckBox>("StretchCheckBox", {64, 58, 66, 17}, QStringLiteral("Stretch"));
    BarsLabel = Add<QLabel>("BarsLabel", {138, 60, 28, 13}, QStringLiteral("Bars:"));
    BarsNumberEdit = Add<KWNumberEdit>("BarsNumberEdit", {168, 56, 54, 21});
    BarsNumberEdit->SetIntegersOnly(true);
    BarsNumberEdit->SetMax(32);
    BarsNumberEdit->SetMin(1);
    BarsNumberEdit->SetIncrement(1);
    BarsNumberEdit->SetValue(1);
    PhaseLabel = Add<QLabel>("PhaseLabel", {232, 60, 36, 13}, QStringLiteral("Phase:"));
    PhaseNumberEdit = Add<KWNumberEdit>("PhaseNumberEdit", {270, 56, 64, 21});
    PhaseNumberEdit->SetIntegersOnly(true);
    PhaseNumberEdit->SetMax(512);
    PhaseNumberEdit->SetMin(-512);
    PhaseNumberEdit->SetIncrement(1);
    PhaseNumberEdit->SetValue(0);
    // This only widens a label, to the right, without moving its neighbours; a label never
    // shrinks.
    for (QLabel* label : {FileLabel, BarsLabel, PhaseLabel})
        label->resize(std::max(label->width(), label->fontMetrics().horizontalAdvance(label->text()) + 1), label->height());

    SoundfileDialog.title = QStringLiteral("Select a Soundfile...");
    SoundfileDialog.options = PXSoundfileDialog::ReadOnlyTicked | PXSoundfileDialog::HideReadOnly |
                              PXSoundfileDialog::PathMustExist | PXSoundfileDialog::FileMustExist;

    BindCheckBox(MuteCheckBox, "Mute");
    BindCheckBox(StretchCheckBox, "Stretch");
    BarsNumberEdit->OnChange = [this](QObject*, double v) { BarsNumberEditChange(v); };
    PhaseNumberEdit->OnChange = [this](QObject*, double v) { PhaseNumberEditChange(v); };
    FileOpenButton->OnClick = [this](QObject*) { FileOpenButtonClick(); };
}

void TLoopPlayerForm::UpdateControls()
{
    const char* file = player.File.Get();
    // A null File reads as an empty name, which gives the blank icon.
    const QString name = QString::fromUtf8(file ? file : "");
    FileNameLabel->setText(AbbreviatePath(name, FileNameLabel->fontMetrics(), FileNameLabel->width()));
    FileNameLabel->setToolTip(name);
    // An empty name gets the blank icon, a name that exists gets the wave icon, and any other name
    // gets the exclamation icon.
    fileIcon = name.isEmpty()                         ? PXFileIcon::Blank
               : SoundfilePaths::Exists(file)         ? PXFileIcon::WaveFile
                                                      : PXFileIcon::Exclamation;
    FileIconImage->setPixmap(FileIconPixmap(fileIcon, devicePixelRatioF()));
    BarsNumberEdit->SetValue(player.BarCount.Get());
    PhaseNumberEdit->SetValue(player.Phase.Get());
}

void TLoopPlayerForm::BarsNumberEditChange(double value)
{
    // The edit allows only integers from 1 to 32, and trunc drops any fractional part toward zero.
    player.BarCount.Set(static_cast<int32_t>(std::trunc(value)));
    ParameterEdited();
}

void TLoopPlayerForm::PhaseNumberEditChange(double value)
{
    // The same for Phase, whose edit allows values from -512 to 512.
    player.Phase.Set(static_cast<int32_t>(std::trunc(value)));
    ParameterEdited();
}

void TLoopPlayerForm::FileOpenButtonClick()
{
    const char* current = player.File.Get();
    // With a current file the dialog starts at its resolved path, else at the remembered directory
    // with a *.wav pattern.
    SoundfileDialog.fileName = current && *current
                                   ? QString::fromStdString(SoundfilePaths::Resolve(current))
                                   : GetSoundfileDirectory() + QStringLiteral("/*.wav");
    // Cancelling leaves the property and the remembered directory unchanged.
    if (!SoundfileDialog.Execute(this)) return;
    SetSoundfileDirectory(SoundfileDialog.fileName);
    // The name is stored relative, through SoundfilePaths::MakeRelative; UpdateControls then shows
    // it, and ParameterEdited follows.
    player.File.Set(SoundfilePaths::MakeRelative(SoundfileDialog.fileName.toStdString()).c_str());
    UpdateControls();
    ParameterEdited();
}
