#pragma once

#include <QDialog>

class DQProperty;
class DQPropertyInfo;
class KWNumberEdit;
class PXContraption;
class QLabel;
class QPushButton;

// The "Set Value" dialog: the user types an exact value for one property in its display units; a
// range gets two edits (maximum and minimum), stored in order whichever is larger. The edits show
// the value as the property's units show it elsewhere ("-6.00" for a gain of -6 dB, "-oo" for
// silence, which may also be typed). OK writes the property directly (the processor takes it at
// its next block through the changed bit); Cancel or a window-manager close writes nothing. UI
// thread.
class TSetValueForm : public QDialog {
    Q_OBJECT

public:
    explicit TSetValueForm(QWidget* parent = nullptr);

    // Fills the dialog for `property` (described by `info`) of `contraption` and shows it modally;
    // the modal result (Accepted when the value was written).
    int Execute(PXContraption& contraption, const DQPropertyInfo& info, DQProperty& property);
    // Fills the dialog without showing it (Execute's first half; tests and renders use it).
    void Prepare(PXContraption& contraption, const DQPropertyInfo& info, DQProperty& property);

    QLabel *Label2, *ParameterNameLabel, *Label3, *TotalRangeLabel;
    QLabel *PrimaryValueLabel, *PrimaryUnitsLabel, *SecondaryValueLabel, *SecondaryUnitsLabel;
    KWNumberEdit *PrimaryValueEdit, *SecondaryValueEdit;
    QPushButton *OKButton, *Button2;

    void FormShow();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const DQPropertyInfo* propertyInfo = nullptr;  // description of the property being set
    DQProperty* property = nullptr;                // the property itself
    // What the dialog was filled with: the stored value(s), and the edits' values as shown (in
    // display units, rounded as the units show them). An edit the user left as shown stores its
    // stored value back unchanged, never its rounded display value.
    double storedValue = 0.0;                // a double property's value
    float storedLow = 0.0f, storedHigh = 0.0f;  // a range's bounds
    double shownPrimary = 0.0, shownSecondary = 0.0;
};

// The Set Value dialog of the parameter menu for property `propertyIndex` of `contraption`: true
// when the user confirmed and the value was written. Uses `form` (the program's one dialog), or a
// dialog of its own when null.
bool ShowSetValue(PXContraption& contraption, int propertyIndex, TSetValueForm* form = nullptr);
