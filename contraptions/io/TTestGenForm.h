#pragma once

#include "TContraptionForm.h"

class KWNumberEdit;
class KWQLKnob;
class PXTestSignalGenerator;
class QLabel;
class QRadioButton;

// The TestGen window: sine or noise, the sine's frequency and the output level.
class TTestGenForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TTestGenForm(PXContraption* contraption);

    QRadioButton* SineRadioButton;
    QRadioButton* NoiseRadioButton;
    KWNumberEdit* FrequencyEdit;
    QLabel* Label2;
    QLabel* Label1;
    KWQLKnob* VolumeKnob;

    // The radio buttons show what plays: sine for Waveform 1, noise for any other value.
    void UpdateWaveform();
    void SineRadioButtonClick();

private:
    PXTestSignalGenerator& generator;
};
