#pragma once

#include "TContraptionForm.h"

class KWQLKnob;
class PXRingAM;
class QLabel;
class QRadioButton;

// The RingAM window: the internal sine's frequency and the choice of ring or amplitude modulation.
class TRingAMForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TRingAMForm(PXContraption* contraption);

    QLabel* Label1;
    KWQLKnob* FrequencyKnob;
    QRadioButton* RingRadioButton;
    QRadioButton* AMRadioButton;

    void RingRadioButtonClick();
    void AMRadioButtonClick();
    // A right click on either button: the parameter menu for "AM", without Set Value.
    void RingRadioButtonMouseDown(QPoint screen);
    // The buttons show "AM".
    void UpdateModeButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetAM(bool am);

    PXRingAM& ringAM;
};
