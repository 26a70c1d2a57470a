#pragma once

#include <QString>

#include "PXSoundfileDialog.h"
#include "PXDrums.h"
#include "TContraptionForm.h"

class KWQLKnob;
class KWStepGrid;
class QCheckBox;
class QLabel;
class QPushButton;

// The caption of a Drums voice's file button for a file name: "[ empty ]" for none; the name
// without its extension (the last four characters) up to 20 characters, else "..." and the 16
// characters before the extension; " !" after it when the file is not found. A name of four
// characters or fewer has no extension to cut and is shown whole.
QString DrumsFileCaption(const QString& name, bool found);

// The Drums window: the master and voice levels, the mutes, the five sound files and the 32-step
// pattern in a grid of one row per voice, with two buttons that move the pattern a step.
class TDrumsForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TDrumsForm(PXContraption* contraption);

    // Sets the file buttons' captions and repaints the grid.
    void UpdateControls() override;

    // Chooses voice n's file with the sound-file dialog.
    void FileButtonClick(int n);
    // A press on the grid toggles the step under it (any button); the space key the current cell.
    void SequenceDrawGridMouseDown(Qt::MouseButton button, int x, int y);
    void SequenceDrawGridKeyDown(int key);
    void SequenceDrawGridDrawCell(QPainter& p, int column, int row, const QRect& rect);
    void ReframeLeftButtonClick();
    void ReframeRightButtonClick();

    static constexpr int kColumnWidth = 11;
    static constexpr int kRowHeight = 16;

    QLabel* VolumeLabel;
    KWQLKnob* MasterVolumeKnob;
    KWQLKnob* VolumeKnob[PXDrums::kVoiceCount];
    QLabel* VolumeKnobLabel[PXDrums::kVoiceCount];
    QCheckBox* MuteCheckBox;
    QCheckBox* Gate12Checkbox;
    QLabel* RowLabel[PXDrums::kVoiceCount];
    QPushButton* FileButton[PXDrums::kVoiceCount];
    QCheckBox* MuteVoiceCheckBox[PXDrums::kVoiceCount];
    KWStepGrid* SequenceDrawGrid;
    QLabel* ReframeLabel;
    QPushButton* ReframeLeftButton;
    QPushButton* ReframeRightButton;
    PXOpenSoundfileDialog SoundfileDialog;

private:
    void ToggleStep(int column, int row);
    void UpdateFileCaption(int n);
    void Reframe(bool left);

    PXDrums& drums;
};
