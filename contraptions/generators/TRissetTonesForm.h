#pragma once

#include "TRissetForm.h"

// The RissetTones window: rate, spacing, range and the most partials.
class TRissetTonesForm : public TRissetForm {
    Q_OBJECT

public:
    explicit TRissetTonesForm(PXContraption* contraption);

    KWNumberEdit* MaxOscsNumberEdit;
    QLabel* RequiredOscsLabel;
};
