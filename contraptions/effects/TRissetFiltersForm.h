#pragma once

#include "TRissetForm.h"

// The RissetFilters window: rate, spacing, range, the most filters, the filters' Q.
class TRissetFiltersForm : public TRissetForm {
    Q_OBJECT

public:
    explicit TRissetFiltersForm(PXContraption* contraption);

    KWNumberEdit* MaxFiltsNumberEdit;
    QLabel* RequiredFiltsLabel;
    KWQLSlider* QSlider;
};
