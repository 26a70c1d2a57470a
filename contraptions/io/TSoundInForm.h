#pragma once

#include <QTimer>

#include "PXSoundfileDialog.h"
#include "PXTransportGlyphs.h"
#include "TContraptionForm.h"

class KWFlatButton;
class KWNumberEdit;
class PXSoundIn;
class PXSoundInContraption;
class QCheckBox;
class QFrame;
class QLabel;
class QSlider;
class QToolButton;

// The SoundIn window: the device input or an input file, the file itself, playing, looping and
// the position in the file.
class TSoundInForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TSoundInForm(PXContraption* contraption);

    void UpdateControls() override;

    void UseInputFileCheckBoxClick();
    void PlayStopButtonClick();
    void Timer1Timer();
    void TrackBar1Change(int position);
    void DelayNumberEditChange(double value);
    void FileOpenButtonClick();
    void FileCloseButtonClick();

    // The track bar's position for a place in the file: truncate(location / duration x 10000).
    static int TrackPosition(double location, double duration);

    QCheckBox* UseInputFileCheckBox;
    QLabel* Label1;
    QFrame* FilePanel;
    QLabel* FileIconImage;
    QLabel* FileNameLabel;
    KWFlatButton* FileOpenButton;
    KWFlatButton* FileCloseButton;
    QSlider* TrackBar1;
    QLabel* DurationLabel;
    QCheckBox* RewindCheckBox;
    QCheckBox* LoopCheckBox;
    QLabel* Label4;
    KWNumberEdit* DelayNumberEdit;
    QLabel* DelayLabel;
    QToolButton* PlayStopButton;
    QTimer Timer1;
    PXOpenSoundfileDialog SoundfileDialog;

    PXTransportGlyph PlayGlyph() const { return playGlyph; }
    PXFileIcon FileIcon() const { return fileIcon; }

private:
    void SetPlayGlyph(PXTransportGlyph glyph);
    void EnableFileControls(bool on);
    void SetTrackPosition(int position);

    PXSoundInContraption& contraption;
    PXSoundIn& soundIn;
    PXTransportGlyph playGlyph = PXTransportGlyph::Play;
    PXFileIcon fileIcon = PXFileIcon::Blank;
};
