/*
 * Makes Zezezorev a 557 by 170 granular delay window that passes fourteen listed controls.
 */
#include "TZezezorevForm.h"

TZezezorevForm::TZezezorevForm(PXContraption* contraption)
    : TGranularDelayForm(contraption, {557, 170}, QStringLiteral("Zezezorev"),
                         {InGain, Amp, Pan, Delay, Feed, Mix, Trans, IOT, Quant, GDur, Shape, Skew, FFreq, FQ})
{
}
