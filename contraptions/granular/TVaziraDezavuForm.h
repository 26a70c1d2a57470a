#pragma once

#include "TContraptionForm.h"
#include "TSoundfilePanel.h"

class KWNumberEdit;
class KWQLSlider;
class KWRangeSlider;
class PXVaziraDezavu;
class QComboBox;
class QLabel;

// The VaziraDezavu window: the sound file, the random ranges of the grains (amplitude, pan, start
// in the file, transposition, duration, envelope shape and skew), the onset density, the pull of
// the onsets toward a grid of the song clock and the most grains that sound at once.
class TVaziraDezavuForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TVaziraDezavuForm(PXContraption* contraption);

    void UpdateControls() override;
    // The grid list: the picked item's ticks go into QuantizeClocks, and the edit is reported.
    void QuantComboBoxChange();
    void FileOpenButtonClick();
    PXFileIcon FileIcon() const { return Soundfile.Icon(); }

    QLabel* AmpLabel;
    KWRangeSlider* AmpSlider;
    QLabel* PanLabel;
    KWRangeSlider* PanSlider;
    QLabel* InskipLabel;
    KWRangeSlider* DelaySlider;
    QLabel* TransLabel;
    KWRangeSlider* PitchSlider;
    QLabel* DensityLabel;
    KWQLSlider* DensitySlider;
    QLabel* GDurLabel;
    KWRangeSlider* GDurSlider;
    QLabel* ShapeLabel;
    KWRangeSlider* TrapFactSlider;
    QLabel* SkewLabel;
    KWRangeSlider* SkewSlider;
    QLabel* QuantLabel;
    KWQLSlider* QuantSlider;
    QComboBox* QuantComboBox;
    QLabel* MaxGrainsLabel;
    KWNumberEdit* MaxGrainsNumberEdit;

private:
    // The list shows the item whose ticks equal QuantizeClocks; other values leave it as it is.
    void ShowQuantizeClocks();

    PXVaziraDezavu& granulator;  // before the file's row, which writes its File

public:
    TSoundfilePanel Soundfile;  // the file's row
};
