#pragma once

#include <functional>

#include "TContraptionForm.h"

class KWQLSlider;
class PX5Zerad;
class QLabel;
class QLineEdit;

// The 5Zerad window: the master input gain, then one row per comb with its frequency (a slider, a
// typed value and the nearest note, which opens a piano keyboard to pick a note), its reverb time
// and its output gain.
class TCombs5Form : public TContraptionForm {
    Q_OBJECT

public:
    static constexpr int kRows = 5;

    explicit TCombs5Form(PXContraption* contraption);

    KWQLSlider* InputGainSlider;
    KWQLSlider* FrequencySlider[kRows];  // Frequency0Slider .. Frequency4Slider
    QLineEdit* FrequencyEdit[kRows];     // Frequency0Edit .. Frequency4Edit
    QLabel* NotePanel[kRows];            // Note0Panel .. Note4Panel
    KWQLSlider* ReverbSlider[kRows];     // Reverb0Slider .. Reverb4Slider
    KWQLSlider* GainSlider[kRows];       // Gain0Slider .. Gain4Slider

    // Row n's edit and note panel show its frequency (after the slider moved or was refreshed).
    void ShowFrequency(int row);
    // Row n's edit text changed.
    void FrequencyEditChange(int row);
    // A mouse button was released on row n's note panel at the screen point.
    void NotePanelMouseUp(int row, QPoint screen);

    // The note picker (x, y, selected key, bottom key, key range) -> key, or not above 0 when
    // closed without a pick; tests replace it.
    std::function<int(int, int, int, int, int)> PickNote;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNote(int row, double frequency);
    void SetFrequency(int row, double value);

    PX5Zerad& combs;
    bool updating = false;  // the window is writing an edit's text itself
};
