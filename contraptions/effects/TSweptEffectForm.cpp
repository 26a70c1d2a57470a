/*
 * Builds the window shared by the swept effects, four rows down at indices 0 to 3: a horizontal
 * logarithmic range slider from 20 to 4000, a logarithmic rate slider from 0.001 to 100, a
 * feedback slider from 0 to 0.95, and a 0 to 1 slider whose name, caption and property come from
 * `last`.
 */
#include "TSweptEffectForm.h"

#include "TEffectFormRows.h"

using namespace effectform;

TSweptEffectForm::TSweptEffectForm(PXContraption* contraption, QSize clientSize, const QString& caption,
                                   const LastRow& last)
    : TContraptionForm(contraption, clientSize, caption)
{
    const int width = clientSize.width();
    AddRowLabel(*this, "Label1", QStringLiteral("Range:"), 0, width);
    // Row 0 holds only a label; the range slider is placed on that row by SliderBounds.
    FrequencyRangeSlider = Add<KWRangeSlider>("FrequencyRangeSlider", SliderBounds(width, 0));
    FrequencyRangeSlider->SetOrientation(rsHorizontal);
    FrequencyRangeSlider->SetMin(20.0);
    FrequencyRangeSlider->SetMax(4000.0);
    FrequencyRangeSlider->SetScale(rscLogarithmic);
    RateSlider = AddSliderRow(*this, "Label2", QStringLiteral("Rate:"), "RateSlider", width, 1, 0.001, 100.0,
                              scLogarithmic);
    FeedbackSlider = AddSliderRow(*this, "Label3", QStringLiteral("Feedback:"), "FeedbackSlider", width, 2, 0.0, 0.95);
    // The caption is read as Latin-1, so `last.caption` must hold Latin-1 text.
    lastSlider = AddSliderRow(*this, "Label4", QString::fromLatin1(last.caption), last.sliderName, width, 3, 0.0, 1.0);

    // Binding runs only after all four rows exist.
    Bind(FrequencyRangeSlider, "FrequencyRange");
    Bind(RateSlider, "Rate");
    Bind(FeedbackSlider, "Feedback");
    Bind(lastSlider, last.property);
}
