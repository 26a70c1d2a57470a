#include "TGainForm.h"

#include <QLabel>

#include "KWQLKnob.h"
#include "PXGain.h"

TGainForm::TGainForm(PXContraption* contraption)
    : TContraptionForm(contraption, {126, 63}, QStringLiteral("Gain")), gain(ProcessorAs<PXGain>())
{
    Label2 = Add<QLabel>("Label2", {0, 21, 28, 13}, QStringLiteral("Gain:"));
    GainKnob = Add<KWQLKnob>("GainKnob", {25, 25, 35, 35});
    // The resource's range; the binding replaces it with the property's 0 .. 4.
    GainKnob->SetMax(1.0);
    GainKnob->SetFrequency(1.0);


    BindKnob(GainKnob, "Gain");
}
