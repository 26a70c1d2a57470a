/*
 * Builds the RissetFilters window on the shared Risset layout, naming the voice count as filters,
 * and adds a Q row.
 */
#include "TRissetFiltersForm.h"

#include "TEffectFormRows.h"

using namespace effectform;

TRissetFiltersForm::TRissetFiltersForm(PXContraption* contraption)
    : TRissetForm(contraption, {202, 149}, QStringLiteral("RissetFilters"),
                  {"Max Filts:", "MaxFiltsNumberEdit", "MaxFilters", "RequiredFiltsLabel"}),
      MaxFiltsNumberEdit(MaxVoicesNumberEdit),
      RequiredFiltsLabel(RequiredLabel)
{
    // The Q row goes on the row after kVoicesRow, with 0..1 set before Bind.
    QSlider = AddSliderRow(*this, "Label5", QStringLiteral("Q:"), "QSlider", 202, kVoicesRow + 1, 0.0, 1.0);
    Bind(QSlider, "FilterQ");
}
