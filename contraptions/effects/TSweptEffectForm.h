#pragma once

#include "TContraptionForm.h"

class KWQLSlider;
class KWRangeSlider;

// The window shared by the two swept effects, Flanger and Phaser: the swept frequency range, the
// sweep rate, the feedback, and a fourth row each type names for itself.
class TSweptEffectForm : public TContraptionForm {
    Q_OBJECT

public:
    struct LastRow {
        const char* sliderName;
        const char* caption;
        const char* property;
    };
    TSweptEffectForm(PXContraption* contraption, QSize clientSize, const QString& caption, const LastRow& last);

    KWRangeSlider* FrequencyRangeSlider;
    KWQLSlider* RateSlider;
    KWQLSlider* FeedbackSlider;

protected:
    KWQLSlider* lastSlider;  // the fourth row's slider
};
