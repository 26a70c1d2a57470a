/*
 * Builds and drives the sound-file row. The constructor lays out the caption, the sunken panel,
 * the icon, the name and the button on the form. Update reflects the string property in the name
 * and icon. Choose, reached through the button's OnClick, runs the open dialog and writes the
 * chosen path back. The path is stored through SoundfilePaths::MakeRelative and resolved again
 * with Resolve when the dialog opens.
 */
#include "TSoundfilePanel.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>

#include "DQCStringProperty.h"
#include "KWFlatButton.h"
#include "PXRememberedDirectories.h"
#include "SoundfilePaths.h"
#include "TContraptionForm.h"

TSoundfilePanel::TSoundfilePanel(TContraptionForm& form_, DQCStringProperty& file_, int top, int right)
    : form(form_), file(file_)
{
    // The panel starts at x = 36, so its width is what is left up to `right`; for example, right
    // 300 gives 264.
    const int width = right - 36;
    FileLabel = form.Add<QLabel>("FileLabel", {8, top + 5, 26, 13}, QStringLiteral("File:"));
    // Widens the caption to its text's advance plus one pixel when that exceeds the 26 pixels
    // given; it never shrinks it.
    FileLabel->resize(std::max(FileLabel->width(), FileLabel->fontMetrics().horizontalAdvance(FileLabel->text()) + 1),
                      FileLabel->height());
    FilePanel = form.Add<QFrame>("FilePanel", {36, top, width, 22});
    FilePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FileIconImage = form.Add<QLabel>("FileIconImage", {3, 3, 16, 16}, QString(), FilePanel);
    FileNameLabel = form.Add<QLabel>("FileNameLabel", {22, 4, width - 46, 14}, QString(), FilePanel);
    FileOpenButton = form.Add<KWFlatButton>("FileOpenButton", {width - 22, 3, 18, 16}, QStringLiteral("..."), FilePanel);
    FileOpenButton->setToolTip(QStringLiteral("Select File"));
    FileOpenButton->OnClick = [this](QObject*) { Choose(); };

    SoundfileDialog.title = QStringLiteral("Select a Soundfile...");
    SoundfileDialog.options = PXSoundfileDialog::ReadOnlyTicked | PXSoundfileDialog::HideReadOnly |
                              PXSoundfileDialog::PathMustExist | PXSoundfileDialog::FileMustExist;
}

void TSoundfilePanel::Update()
{
    const char* current = file.Get();
    // A null property value is shown as an empty name, which selects the blank icon.
    const QString name = QString::fromUtf8(current ? current : "");
    FileNameLabel->setText(AbbreviatePath(name, FileNameLabel->fontMetrics(), FileNameLabel->width()));
    FileNameLabel->setToolTip(name);
    icon = name.isEmpty()                    ? PXFileIcon::Blank
           : SoundfilePaths::Exists(current) ? PXFileIcon::WaveFile
                                             : PXFileIcon::Exclamation;
    FileIconImage->setPixmap(FileIconPixmap(icon, form.devicePixelRatioF()));
}

void TSoundfilePanel::Choose()
{
    const char* current = file.Get();
    SoundfileDialog.fileName = current && *current ? QString::fromStdString(SoundfilePaths::Resolve(current))
                                                   : GetSoundfileDirectory() + QStringLiteral("/*.wav");
    // A cancelled dialog leaves the property, the remembered folder and the form untouched.
    if (!SoundfileDialog.Execute(&form)) return;
    SetSoundfileDirectory(SoundfileDialog.fileName);
    file.Set(SoundfilePaths::MakeRelative(SoundfileDialog.fileName.toStdString()).c_str());
    form.UpdateControls();
    form.ParameterEdited();
}
