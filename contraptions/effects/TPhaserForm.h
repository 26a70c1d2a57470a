#pragma once

#include "TSweptEffectForm.h"

// The Phaser window: range, rate, feedback and the depth of the allpass chain.
class TPhaserForm : public TSweptEffectForm {
    Q_OBJECT

public:
    explicit TPhaserForm(PXContraption* contraption);

    KWQLSlider* DepthSlider;
};
