/*
 * Lays out the DUVozevuvuro window as a granular delay form with twelve columns, InGain to Quant.
 */
#include "TDUVozevuvuroForm.h"

TDUVozevuvuroForm::TDUVozevuvuroForm(PXContraption* contraption)
    : TGranularDelayForm(contraption, {472, 173}, QStringLiteral("DUVozevuvuro"),
                         {InGain, Amp, Pan, Delay, Feed, Mix, Trans, IOT, GDur, Shape, Skew, Quant})
{
}
