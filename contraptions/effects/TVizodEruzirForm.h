#pragma once

#include "TContraptionForm.h"

class KWQLSlider;

// The VizodEruzir window: the reverb's decay time and its wet/dry balance.
class TVizodEruzirForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TVizodEruzirForm(PXContraption* contraption);

    KWQLSlider* ReverbTimeSlider;
    KWQLSlider* WetnessSlider;
};
