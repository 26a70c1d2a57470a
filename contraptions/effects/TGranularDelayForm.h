#pragma once

#include <vector>

#include "TContraptionForm.h"

class DQIntProperty;
class KWNumberEdit;
class KWQLSlider;
class KWRangeSlider;
class QCheckBox;
class QComboBox;
class QLabel;

// The window of the granular delays: a row of vertical sliders, each under its caption, for the
// grains' ranges and the delay's levels, and below them the Freeze switch, the number of grains
// and the song-clock grid of the onsets. The types differ in the columns they show and in their
// order; the controls and their bindings are the same.
class TGranularDelayForm : public TContraptionForm {
    Q_OBJECT

public:
    // The columns a window can show.
    enum Column {
        InGain, Amp, Pan, Delay, Feed, Mix, Trans, IOT, GDur, Shape, Skew, Quant, FFreq, FQ
    };

    KWQLSlider* InputGainSlider = nullptr;
    KWRangeSlider* AmpSlider = nullptr;
    KWRangeSlider* PanSlider = nullptr;
    KWRangeSlider* DelaySlider = nullptr;
    KWQLSlider* FeedbackSlider = nullptr;
    KWQLSlider* MixSlider = nullptr;
    KWRangeSlider* PitchSlider = nullptr;
    KWRangeSlider* IOTSlider = nullptr;
    KWRangeSlider* GDurSlider = nullptr;
    KWRangeSlider* TrapFactSlider = nullptr;
    KWRangeSlider* SkewSlider = nullptr;
    KWQLSlider* QuantSlider = nullptr;
    KWRangeSlider* FilterFrequencySlider = nullptr;
    KWRangeSlider* FilterQSlider = nullptr;
    QCheckBox* FreezeCheckBox = nullptr;
    QLabel* MaxGrainsLabel = nullptr;
    KWNumberEdit* MaxGrainsNumberEdit = nullptr;
    QComboBox* QuantComboBox = nullptr;

    // The user picked a grid: its ticks go into QuantizeClocks, and the edit is reported.
    void QuantComboBoxChange();

protected:
    // Lays the columns out left to right across `client`, binds every control, and adds the ticks.
    TGranularDelayForm(PXContraption* contraption, QSize client, const QString& caption,
                       const std::vector<Column>& columns);

    // The ticks the form adds when it is created: 1.0 on the transposition, 0.5 on the skew.
    void FormCreate();

private:
    // The list shows the item whose ticks equal QuantizeClocks; other values leave it as it is.
    void ShowQuantizeClocks();

    DQIntProperty* quantizeClocks = nullptr;  // the processor's QuantizeClocks
};
