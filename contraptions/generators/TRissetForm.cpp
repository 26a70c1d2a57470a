/*
 * Builds the window shared by the Risset contraptions: slider rows for Rate, Spacing and Range,
 * then a row with a whole-number edit for the voice limit and a label for the required count. Each
 * control is bound to a property by name. Spacing and Range share the notify id kRangeChanged, so
 * a change to either runs UpdateRequired, which reads both from the processor's property table and
 * rewrites the label.
 */
#include "TRissetForm.h"

#include "DQDoubleProperty.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "KWCaptionFit.h"
#include "KWNumberEdit.h"
#include "PXRissetChain.h"
#include "TEffectFormRows.h"

using namespace effectform;

TRissetForm::TRissetForm(PXContraption* contraption, QSize clientSize, const QString& caption,
                         const VoicesRow& voices)
    : TContraptionForm(contraption, clientSize, caption)
{
    const int width = clientSize.width();
    RateSlider = AddSliderRow(*this, "Label1", QStringLiteral("Rate:"), "RateSlider", width, 0, -5.0, 5.0);
    // A single manual tick at 0, the middle of the -5 to 5 range.
    RateSlider->SetTickStyle(tsManual);
    RateSlider->AddTick(0.0);
    SpacingSlider = AddSliderRow(*this, "Label2", QStringLiteral("Spacing:"), "SpacingSlider", width, 1,
                                 1.0005777895065548, 4.0, scOctave);
    AddRowLabel(*this, "Label3", QStringLiteral("Range:"), 2, width);
    RangeRangeSlider = Add<KWRangeSlider>("RangeRangeSlider", SliderBounds(width, 2));
    RangeRangeSlider->SetOrientation(rsHorizontal);
    // 20 to 10000 on a logarithmic scale, the same bounds as the Range property of PXRissetTones.
    RangeRangeSlider->SetMin(20.0);
    RangeRangeSlider->SetMax(10000.0);
    RangeRangeSlider->SetScale(rscLogarithmic);

    AddRowLabel(*this, "Label4", QString::fromLatin1(voices.caption), kVoicesRow, width);
    const QRect row = SliderBounds(width, kVoicesRow);
    constexpr int kEditWidth = 48;
    MaxVoicesNumberEdit = Add<KWNumberEdit>(voices.editName, {row.left(), row.top(), kEditWidth, row.height()});
    MaxVoicesNumberEdit->SetMin(1.0);
    MaxVoicesNumberEdit->SetMax(50.0);
    MaxVoicesNumberEdit->SetIncrement(1.0);
    MaxVoicesNumberEdit->SetIntegersOnly(true);
    const int labelLeft = row.left() + kEditWidth + 4;
    // The label starts 4 pixels right of the edit and runs to the row's right edge.
    RequiredLabel = Add<QLabel>(voices.requiredName, {labelLeft, row.top() + 3, row.right() + 1 - labelLeft, 14},
                                QStringLiteral("( 99 required )"));

    Bind(RateSlider, "Rate");
    Bind(SpacingSlider, "Spacing", kRangeChanged);
    Bind(RangeRangeSlider, "Range", kRangeChanged);
    Bind(MaxVoicesNumberEdit, voices.property);
    SetNotifyEvent(kRangeChanged, [this] { UpdateRequired(); });
}

void TRissetForm::UpdateRequired()
{
    const int spacingIndex = PropertyIndex("Spacing"), rangeIndex = PropertyIndex("Range");
    // A processor whose table lacks either name leaves the label as it is.
    if (spacingIndex < 0 || rangeIndex < 0) return;
    DQPropertyTable* table = ProcessorAs<DQSignalProcessor>().GetPropertyTable();
    const auto* spacing = static_cast<const DQDoubleProperty*>(table->GetProperty(spacingIndex));
    const auto* range = static_cast<const DQRangeProperty*>(table->GetProperty(rangeIndex));
    const int n = PXRissetRequiredVoices(range->Get(), spacing->Get());
    RequiredLabel->setText(QStringLiteral("( %1 required )").arg(n));
    // The finest spacings need five digits: the caption narrows to its room rather than being cut.
    RequiredLabel->setFont(font());
    KWFitCaption(RequiredLabel, RequiredLabel->width());
}
