/*
 * Lays out the DediDiravo window in three rows, each a caption and a slider bound to its property.
 * The input gain runs 0..2, the bit depth takes its range from the property, and decimation runs
 * 1..100 on a logarithmic scale.
 */
#include "TDediDiravo.h"

#include "TEffectFormRows.h"

using namespace effectform;

TDediDiravo::TDediDiravo(PXContraption* contraption)
    : TContraptionForm(contraption, {213, 103}, QStringLiteral("DediDiravo"))
{
    InputGainSlider =
        AddSliderRow(*this, "Label1", QStringLiteral("Input Gain:"), "InputGainSlider", 213, 0, 0.0, 2.0);
    // Unlike the other captions, the bit depth's caption is kept as a member.
    AmpQuant = AddRowLabel(*this, "AmpQuant", QStringLiteral("Bit Depth:"), 1, 213);
    // Its range comes from the property.
    BitDepthSlider = Add<KWQLSlider>("BitDepthSlider", SliderBounds(213, 1));
    BitDepthSlider->SetOrientation(soHorizontal);
    DecimationSlider = AddSliderRow(*this, "Label3", QStringLiteral("Decimation:"), "DecimationSlider", 213, 2,
                                    1.0, 100.0, scLogarithmic);

    Bind(InputGainSlider, "InputGain");
    Bind(BitDepthSlider, "BitDepth");
    Bind(DecimationSlider, "Decimation");
}
