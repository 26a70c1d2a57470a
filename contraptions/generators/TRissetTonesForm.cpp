/*
 * Sets up the shared Risset window for RissetTones with oscillator names, and keeps its edit and
 * label under those names too.
 */
#include "TRissetTonesForm.h"

TRissetTonesForm::TRissetTonesForm(PXContraption* contraption)
    : TRissetForm(contraption, {202, 124}, QStringLiteral("RissetTones"),
                  {"Max Oscs:", "MaxOscsNumberEdit", "MaxOscillators", "RequiredOscsLabel"}),
      MaxOscsNumberEdit(MaxVoicesNumberEdit),
      RequiredOscsLabel(RequiredLabel)
{
}
