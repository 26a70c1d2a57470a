#pragma once

#include "TContraptionForm.h"

class KWNumberEdit;
class KWQLKnob;
class PXSDelay;
class QComboBox;
class QLabel;

// The SDelay window: the unit of the delay times (milliseconds or semiquavers of the song clock),
// the left and right delays, the feedback and the wet/dry mix.
class TSDelayForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TSDelayForm(PXContraption* contraption);

    QLabel* Label1;
    QComboBox* UnitsComboBox;
    QLabel* Label2;
    QLabel* Label3;
    KWNumberEdit* LeftDelayNumberEdit;
    QLabel* Label4;
    KWNumberEdit* RightDelayNumberEdit;
    QLabel* Label5;
    KWQLKnob* FeedbackKnob;
    QLabel* Label6;
    KWQLKnob* WetDryMixKnob;

    // The user's choice of unit: both delays converted at the current tempo.
    void UnitsComboBoxChange(int index);
    // Whenever "DelayUnits" changes: the combo box and the edits' range follow it.
    void UpdateUnits();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The edits' range for a unit: 20 .. 2000 ms or 1 .. 32 semiquavers.
    void SetEditRange(bool semiquavers);

    PXSDelay& delay;
};
