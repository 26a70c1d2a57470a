#pragma once

#include "TContraptionForm.h"

class KWNumberEdit;
class KWQLSlider;
class KWRangeSlider;
class QLabel;

// The window shared by RissetFilters and RissetTones: the chain's glide rate, spacing and frequency
// range, the number of voices it may use, and a label with the number the range needs at that
// spacing, recomputed whenever the spacing or the range changes (also when the processor widens the
// range itself).
class TRissetForm : public TContraptionForm {
    Q_OBJECT

public:
    // The names and caption of the row that limits the voices, and of the label beside it.
    struct VoicesRow {
        const char* caption;       // "Max Filts:"
        const char* editName;      // "MaxFiltsNumberEdit"
        const char* property;      // "MaxFilters"
        const char* requiredName;  // "RequiredFiltsLabel"
    };
    TRissetForm(PXContraption* contraption, QSize clientSize, const QString& caption, const VoicesRow& voices);

    KWQLSlider* RateSlider;
    KWQLSlider* SpacingSlider;
    KWRangeSlider* RangeRangeSlider;
    KWNumberEdit* MaxVoicesNumberEdit;
    QLabel* RequiredLabel;

    // "( n required )" for the processor's range and spacing.
    void UpdateRequired();

protected:
    static constexpr int kRangeChanged = 1;  // notify id of Spacing and Range
    static constexpr int kVoicesRow = 3;     // the rows above it: Rate, Spacing, Range
};
