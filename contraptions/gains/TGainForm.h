#pragma once

#include "TContraptionForm.h"

class KWQLKnob;
class PXGain;
class QLabel;

// The window of every gain ("MGain", "SGain", "QGain", "OGain"): one knob for the common gain.
class TGainForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TGainForm(PXContraption* contraption);

    QLabel* Label2;
    KWQLKnob* GainKnob;

    PXGain& Gain() const { return gain; }

private:
    PXGain& gain;
};
