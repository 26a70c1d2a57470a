#pragma once

#include "TSweptEffectForm.h"

// The Flanger window: range, rate, feedback and the wet/dry mix.
class TFlangerForm : public TSweptEffectForm {
    Q_OBJECT

public:
    explicit TFlangerForm(PXContraption* contraption);

    KWQLSlider* WetnessSlider;
};
