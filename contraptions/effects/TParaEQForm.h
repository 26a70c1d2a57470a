#pragma once

#include "TContraptionForm.h"

class KWQLKnob;
class QLabel;

// The window of both parametric equalisers: one row of knobs per band (high shelf, two peaking
// bands, low shelf), in columns of corner or centre frequency, bandwidth and gain.
class TParaEQForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TParaEQForm(PXContraption* contraption);

    KWQLKnob* hsCFKnob;
    KWQLKnob* hsGainKnob;
    KWQLKnob* bp1CFKnob;
    KWQLKnob* bp1BWKnob;
    KWQLKnob* bp1GainKnob;
    KWQLKnob* bp2CFKnob;
    KWQLKnob* bp2BWKnob;
    KWQLKnob* bp2GainKnob;
    KWQLKnob* lsCFKnob;
    KWQLKnob* lsGainKnob;
};
