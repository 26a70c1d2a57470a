#pragma once

#include "TContraptionForm.h"
#include "TSoundfilePanel.h"

class KWNumberEdit;
class PXLoopPlayer;
class QCheckBox;
class QLabel;

// The LoopPlayer window: the loop's sound file, its length in bars, its phase against the bar grid,
// whether the file is stretched to fill the loop, and the mute latched at bar starts.
class TLoopPlayerForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TLoopPlayerForm(PXContraption* contraption);

    void UpdateControls() override;
    void BarsNumberEditChange(double value);
    void PhaseNumberEditChange(double value);
    void FileOpenButtonClick();

    // The icon shown beside the file's name.
    PXFileIcon FileIcon() const { return Soundfile.Icon(); }

    QCheckBox* MuteCheckBox;
    QCheckBox* StretchCheckBox;
    QLabel* BarsLabel;
    KWNumberEdit* BarsNumberEdit;
    QLabel* PhaseLabel;
    KWNumberEdit* PhaseNumberEdit;

private:
    PXLoopPlayer& player;  // before the file's row, which writes its File

public:
    TSoundfilePanel Soundfile;  // the file's row
};
