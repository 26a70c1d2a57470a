/*
 * Builds the fixed 212-wide VizodEruzir window: a reverb time row from 0.1 to 10 and a wet/dry row
 * from 0 to 1.
 */
#include "TVizodEruzirForm.h"

#include "TEffectFormRows.h"

using namespace effectform;

TVizodEruzirForm::TVizodEruzirForm(PXContraption* contraption)
    : TContraptionForm(contraption, {212, 73}, QStringLiteral("VizodEruzir"))
{
    // The row width 212 repeats the client width, so change both together.
    ReverbTimeSlider =
        AddSliderRow(*this, "Label1", QStringLiteral("Reverb time:"), "ReverbTimeSlider", 212, 0, 0.1, 10.0);
    WetnessSlider = AddSliderRow(*this, "Label2", QStringLiteral("Wet/dry mix:"), "WetnessSlider", 212, 1, 0.0, 1.0);

    Bind(ReverbTimeSlider, "ReverbTime");
    Bind(WetnessSlider, "WetDryMix");
}
