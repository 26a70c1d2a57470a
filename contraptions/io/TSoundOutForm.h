#pragma once

#include <QTimer>

#include "PXSoundfileDialog.h"
#include "PXTransportGlyphs.h"
#include "TContraptionForm.h"

class KWFlatButton;
class KWNumberEdit;
class PXSoundOut;
class PXSoundOutContraption;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class QToolButton;

// The SoundOut window: the recording file, record and punch modes, and the record and play
// commands the recorder takes at its next block.
class TSoundOutForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TSoundOutForm(PXContraption* contraption);

    void UpdateControls() override;

    // The save dialog's check: only 44100 Hz, 16-bit stereo files can be recorded into; any other
    // is refused with a message and the dialog stays open.
    static bool ShowFormatNotSupported(const WaveFileStats& stats, QWidget* parent = nullptr);
    static constexpr const char* kFormatCaption = "File Format Not Supported";
    static constexpr const char* kFormatText =
        "The selected soundfile cannot be used for output because Tessivox only support output to 44.1k 16 bit "
        "stereo files. Please select a different file or create a new file for output.";
    static constexpr const char* kWriteErrorText =
        "The recording could not be written to its file (the disk may be full, or the file too long). "
        "What was recorded before the error is kept.";

    void FormShow();
    void Timer1Timer();
    void RecordStopButtonClick();
    void PlayStopButtonClick();
    void RecModeComboBoxChange(int index);
    void PunchModeComboBoxChange(int index);
    void RecDurationNumberEditChange(double value);
    void FileOpenButtonClick();
    void FileCloseButtonClick();

    QLabel* Label1;
    QFrame* FilePanel;
    QLabel* FileIconImage;
    QLabel* FileNameLabel;
    KWFlatButton* FileOpenButton;
    KWFlatButton* FileCloseButton;
    QSlider* TrackBar1;
    QLabel* DurationLabel;
    QToolButton* PlayStopButton;
    QToolButton* RecordStopButton;
    QLabel* Label2;
    QComboBox* RecModeComboBox;
    QLabel* Label3;
    QComboBox* PunchModeComboBox;
    KWNumberEdit* RecDurationNumberEdit;
    QLabel* SecsLabel;
    QTimer Timer1;
    PXSaveSoundfileDialog SoundfileDialog;

    PXTransportGlyph PlayGlyph() const { return playGlyph; }
    PXTransportGlyph RecordGlyph() const { return recordGlyph; }
    PXFileIcon FileIcon() const { return fileIcon; }
    bool Waiting() const { return waiting; }

private:
    void SetGlyphs(PXTransportGlyph play, PXTransportGlyph record);
    void ShowPosition();
    void EnableDuration();
    // Whether commands to the recorder are taken now: audio runs (or no engine is known).
    bool AudioRunning() const;
    void ReportWriteError();

    PXSoundOutContraption& contraption;
    PXSoundOut& soundOut;
    bool waiting = false;  // recording armed, waiting for the SoundIn to play
    PXTransportGlyph playGlyph = PXTransportGlyph::Play;
    PXTransportGlyph recordGlyph = PXTransportGlyph::Record;
    PXFileIcon fileIcon = PXFileIcon::Blank;
};
