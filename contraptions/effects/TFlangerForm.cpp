/*
 * A swept-effect form whose extra row, kept as WetnessSlider, sets WetDryMix.
 */
#include "TFlangerForm.h"

TFlangerForm::TFlangerForm(PXContraption* contraption)
    : TSweptEffectForm(contraption, {212, 123}, QStringLiteral("Flanger"),
                       {"WetnessSlider", "Wet/dry mix:", "WetDryMix"}),
      WetnessSlider(lastSlider)
{
}
