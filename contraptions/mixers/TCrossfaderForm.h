#pragma once

#include "TContraptionForm.h"

class KWQLKnob;
class KWQLSlider;
class PXCrossfader;
class QLabel;

// The "Crossfader" window: the master knob, the trim of source A (inputs 1 and 2), the fade slider
// from A to B, and the trim of source B (inputs 3 and 4).
class TCrossfaderForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TCrossfaderForm(PXContraption* contraption);

    KWQLKnob* Knob1;
    QLabel* Label1;
    KWQLKnob* Knob2;
    QLabel* Label2;
    KWQLSlider* Fader;
    QLabel* Label3;
    KWQLKnob* MasterKnob;

    PXCrossfader& Crossfader() const { return crossfader; }

private:
    PXCrossfader& crossfader;
};
