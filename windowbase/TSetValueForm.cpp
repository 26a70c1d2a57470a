/*
 * The Set Value dialog for one property. Prepare fills the labels and sets both number edits'
 * ranges and units. It reads the stored value, either a range's bounds or a bool, int or double
 * widened to double. It shows that value and remembers both the stored value and what each edit
 * then displays. OKButtonClick compares each edit with what was shown. For a range or a double, an
 * untouched edit writes back the stored value, and an edited one is converted from display units
 * by PXStoredValue. Ints are truncated and clamped, bools are tested for non-zero, and range
 * bounds are ordered. ShowSetValue checks the index and the type tag, then runs Execute.
 */
#include "TSetValueForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "KWNumberEdit.h"
#include "KWWindowPlace.h"
#include "PXContraption.h"
#include "PXParameterTexts.h"

namespace {

// Toward zero, kept inside the int range (a NaN gives 0).
int32_t TruncatedInt(double v)
{
    // Casting a double outside the int32 range to int32 is undefined, so the value is clamped
    // first. For example, 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace

TSetValueForm::TSetValueForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetValueForm"));
    setWindowTitle(QStringLiteral("Set Value"));
    new KWPlaceKeeper(this);
    // With the close button, a window-manager close goes through QDialog's reject, so it writes
    // nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(383, 131);
    const auto label = [this](const char* name, const QString& text, QPoint at) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(at);
        // Sizes the label to its text; the labels created empty get a fixed width right after.
        l->adjustSize();
        return l;
    };
    const auto edit = [this](const char* name, QRect at) {
        auto* e = new KWNumberEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(at);
        e->SetAutoIncrement(false);
        e->SetIncrement(1);
        return e;
    };
    Label2 = label("Label2", QStringLiteral("Parameter:"), {8, 9});
    ParameterNameLabel = label("ParameterNameLabel", QString(), {114, 9});
    ParameterNameLabel->setFixedWidth(186);
    Label3 = label("Label3", QStringLiteral("Total Range:"), {8, 31});
    TotalRangeLabel = label("TotalRangeLabel", QString(), {114, 31});
    TotalRangeLabel->setFixedWidth(186);
    PrimaryValueLabel = label("PrimaryValueLabel", QStringLiteral("Value:"), {8, 71});
    PrimaryValueEdit = edit("PrimaryValueEdit", {111, 68, 149, 21});
    PrimaryUnitsLabel = label("PrimaryUnitsLabel", QString(), {273, 71});
    PrimaryUnitsLabel->setFixedWidth(30);
    SecondaryValueLabel = label("SecondaryValueLabel", QStringLiteral("Minimum Value:"), {8, 98});
    SecondaryValueEdit = edit("SecondaryValueEdit", {111, 95, 149, 21});
    SecondaryUnitsLabel = label("SecondaryUnitsLabel", QString(), {273, 98});
    SecondaryUnitsLabel->setFixedWidth(30);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(304, 6, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(304, 35, 75, 25);
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetValueForm::Prepare(PXContraption& contraption, const DQPropertyInfo& info, DQProperty& prop)
{
    propertyInfo = &info;
    property = &prop;
    const DQPropertyUnits& units = PXUnitsOf(info);
    ParameterNameLabel->setText(PXParameterFullName(contraption, info.GetName()));
    TotalRangeLabel->setText(PXTotalRangeText(info));
    // Bool and int properties get integer-only edits; doubles and ranges do not.
    const bool integers = prop.GetTypeTag() == DQProperty::IntType || prop.GetTypeTag() == DQProperty::BoolType;
    // Both edits get the range and units even when the secondary edit will be hidden.
    for (KWNumberEdit* e : {PrimaryValueEdit, SecondaryValueEdit}) PXSetEditRange(*e, units, info, integers);
    const QString unitText = QString::fromUtf8(units.GetLabel());
    PrimaryUnitsLabel->setText(unitText);
    SecondaryUnitsLabel->setText(unitText);
    const bool range = prop.GetTypeTag() == DQProperty::RangeType;
    SecondaryValueLabel->setVisible(range);
    SecondaryValueEdit->setVisible(range);
    SecondaryUnitsLabel->setVisible(range);
    const auto show = [&](KWNumberEdit* edit, double stored) {
        PXShowStoredValue(*edit, units, info, stored);
        // Returns the edit's value after display, which is the rounded value rather than the
        // stored one. OK compares against it: if a stored -6.004 dB is shown as -6.00 and left
        // untouched, -6.004 is written back.
        return edit->GetValue();
    };
    if (range) {
        auto& r = static_cast<DQRangeProperty&>(prop);
        PrimaryValueLabel->setText(QStringLiteral("Maximum Value:"));
        SecondaryValueLabel->setText(QStringLiteral("Minimum Value:"));
        storedLow = r.GetLow();
        storedHigh = r.GetHigh();
        // The primary edit holds the maximum and the secondary edit holds the minimum.
        shownPrimary = show(PrimaryValueEdit, storedHigh);
        shownSecondary = show(SecondaryValueEdit, storedLow);
    } else {
        PrimaryValueLabel->setText(QStringLiteral("Value:"));
        double value = 0.0;
        switch (prop.GetTypeTag()) {
        case DQProperty::BoolType: value = static_cast<DQBoolProperty&>(prop).Get() ? 1.0 : 0.0; break;
        case DQProperty::IntType: value = static_cast<DQIntProperty&>(prop).Get(); break;
        case DQProperty::DoubleType: value = static_cast<DQDoubleProperty&>(prop).Get(); break;
        // Any other tag shows 0.
        default: break;
        }
        storedValue = value;
        shownPrimary = show(PrimaryValueEdit, value);
    }
    // The label text changes between "Value:" and "Maximum Value:", so its width is refitted.
    PrimaryValueLabel->adjustSize();
}

int TSetValueForm::Execute(PXContraption& contraption, const DQPropertyInfo& info, DQProperty& prop)
{
    Prepare(contraption, info, prop);
    return exec();
}

void TSetValueForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// Focuses the edit's inner editor so that typing goes straight into the value.
void TSetValueForm::FormShow() { PrimaryValueEdit->Editor()->setFocus(); }

void TSetValueForm::OKButtonClick()
{
    // Guards against OK before any Prepare; nothing is written.
    if (!property || !propertyInfo) {
        reject();
        return;
    }
    const DQPropertyUnits& units = PXUnitsOf(*propertyInfo);
    // An exact comparison with the shown value decides whether the user changed an edit.
    const bool primaryEdited = PrimaryValueEdit->GetValue() != shownPrimary;
    const bool secondaryEdited = SecondaryValueEdit->GetValue() != shownSecondary;
    const double minimum = propertyInfo->GetMinimum();
    const double primary = PXStoredValue(units, PrimaryValueEdit->GetValue(), minimum);
    switch (property->GetTypeTag()) {
    case DQProperty::RangeType: {
        const float a = primaryEdited ? static_cast<float>(primary) : storedHigh;
        const float b =
            secondaryEdited ? static_cast<float>(PXStoredValue(units, SecondaryValueEdit->GetValue(), minimum)) : storedLow;
        // Typing 2 as the maximum and 5 as the minimum stores the bounds {2, 5}.
        const float bounds[2] = {std::min(a, b), std::max(a, b)};
        static_cast<DQRangeProperty*>(property)->SetFromValue(bounds);
        break;
    }
    case DQProperty::DoubleType: {
        const double value = primaryEdited ? primary : storedValue;
        static_cast<DQDoubleProperty*>(property)->SetFromValue(&value);
        break;
    }
    case DQProperty::IntType: {
        // Int and bool properties are written from the edit even when it is unchanged; there is no
        // stored-value comparison for them. For example, -0.5 gives 0.
        const int32_t n = TruncatedInt(primary);
        static_cast<DQIntProperty*>(property)->SetFromValue(&n);
        break;
    }
    case DQProperty::BoolType: {
        // Any number that is not 0 is true (the edit holds only 0 and 1).
        const bool on = primary != 0.0;
        static_cast<DQBoolProperty*>(property)->SetFromValue(&on);
        break;
    }
    // Other types are rejected without writing.
    default: reject(); return;
    }
    accept();
}

bool ShowSetValue(PXContraption& contraption, int propertyIndex, TSetValueForm* form)
{
    DQSignalProcessor* processor = contraption.GetSignalProcessor();
    DQPropertyTable* table = processor ? processor->GetPropertyTable() : nullptr;
    // Rejects a missing table or an out-of-range index before the table is read.
    if (!table || propertyIndex < 0 || propertyIndex >= table->GetCount()) return false;
    const DQPropertyInfo* info = table->GetPropertyInfo(propertyIndex);
    DQProperty* property = table->GetProperty(propertyIndex);
    // Only type tags up to RangeType, which is the last one OKButtonClick handles, reach the
    // dialog.
    if (!info || !property || property->GetTypeTag() > DQProperty::RangeType) return false;
    // A local dialog is built on every call and is used only when form is null.
    TSetValueForm own;
    TSetValueForm& dialog = form ? *form : own;
    // True only on Accepted, which OKButtonClick reaches only after SetFromValue has written the
    // property.
    return dialog.Execute(contraption, *info, *property) == QDialog::Accepted;
}
