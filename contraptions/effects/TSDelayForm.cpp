/*
 * Builds the SDelay window and keeps the unit choice, the delay edits' range and the processor's
 * unit in step. A change of "DelayUnits" from anywhere reaches UpdateUnits, which sets the combo
 * box and the range. A user's pick goes through UnitsComboBoxChange. There the processor converts
 * both delays, and the results are written into the edits under the new range. Showing the window
 * sets the combo box from the processor again.
 */
#include "TSDelayForm.h"

#include <QComboBox>
#include <QLabel>

#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "PXSDelay.h"

namespace {

// A caption centred over a knob.
QLabel* CentreOver(QLabel* label)
{
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

void SetUpDelayEdit(KWNumberEdit* edit)
{
    // This is the milliseconds range. SetEditRange replaces it whenever the unit is semiquavers.
    edit->SetMin(20.0);
    edit->SetMax(2000.0);
    edit->SetIncrement(1.0);
    // Only whole values are accepted in either unit: 20..2000 ms or 1..32 semiquavers.
    edit->SetIntegersOnly(true);
}

}  // namespace

TSDelayForm::TSDelayForm(PXContraption* contraption)
    : TContraptionForm(contraption, {162, 133}, QStringLiteral("SDelay")), delay(ProcessorAs<PXSDelay>())
{
    Label1 = Add<QLabel>("Label1", {4, 20, 88, 13}, QStringLiteral("Delay units:"));
    UnitsComboBox = Add<QComboBox>("UnitsComboBox", {4, 34, 104, 21});
    UnitsComboBox->addItems({QStringLiteral("Milliseconds"), QStringLiteral("Semiquavers")});
    Label2 = Add<QLabel>("Label2", {4, 60, 88, 13}, QStringLiteral("Delay times:"));
    Label3 = Add<QLabel>("Label3", {3, 81, 34, 13}, QStringLiteral("Left:"));
    LeftDelayNumberEdit = Add<KWNumberEdit>("LeftDelayNumberEdit", {37, 77, 55, 21});
    SetUpDelayEdit(LeftDelayNumberEdit);
    Label4 = Add<QLabel>("Label4", {3, 106, 34, 13}, QStringLiteral("Right:"));
    RightDelayNumberEdit = Add<KWNumberEdit>("RightDelayNumberEdit", {37, 102, 55, 21});
    SetUpDelayEdit(RightDelayNumberEdit);
    Label5 = CentreOver(Add<QLabel>("Label5", {93, 20, 69, 13}, QStringLiteral("Feedback")));
    FeedbackKnob = Add<KWQLKnob>("FeedbackKnob", {110, 33, 35, 35});
    FeedbackKnob->SetMax(1.0);
    Label6 = CentreOver(Add<QLabel>("Label6", {93, 72, 69, 13}, QStringLiteral("Wet/Dry mix")));
    WetDryMixKnob = Add<KWQLKnob>("WetDryMixKnob", {110, 86, 35, 35});
    WetDryMixKnob->SetMax(1.0);

    // The units first: its refresh sets the edits' range before they show their values.
    BindNotifyEvent([this](int) { UpdateUnits(); }, "DelayUnits");
    Bind(LeftDelayNumberEdit, "LeftDelay");
    Bind(RightDelayNumberEdit, "RightDelay");
    Bind(FeedbackKnob, "Feedback");
    Bind(WetDryMixKnob, "WetDryMix");
    // activated fires only on the user's choice, not on setCurrentIndex. So UpdateUnits and
    // showEvent never start a conversion.
    connect(UnitsComboBox, &QComboBox::activated, this, [this](int index) { UnitsComboBoxChange(index); });
}

void TSDelayForm::showEvent(QShowEvent* event)
{
    // The unit value is used directly as the combo index. The item order (Milliseconds,
    // Semiquavers) must therefore match it, as UnitsComboBoxChange maps index 1 to Semiquavers.
    UnitsComboBox->setCurrentIndex(delay.GetUnits());
    TContraptionForm::showEvent(event);
}

void TSDelayForm::SetEditRange(bool semiquavers)
{
    const double min = semiquavers ? 1.0 : 20.0;
    const double max = semiquavers ? 32.0 : 2000.0;
    LeftDelayNumberEdit->SetMin(min);
    LeftDelayNumberEdit->SetMax(max);
    // The right edit takes the limits read back from the left one, so the two edits always share
    // one range.
    RightDelayNumberEdit->SetMin(LeftDelayNumberEdit->GetMin());
    RightDelayNumberEdit->SetMax(LeftDelayNumberEdit->GetMax());
}

void TSDelayForm::UpdateUnits()
{
    const PXSDelay::Units units = delay.GetUnits();
    UnitsComboBox->setCurrentIndex(units);
    SetEditRange(units == PXSDelay::Semiquavers);
}

void TSDelayForm::UnitsComboBoxChange(int index)
{
    // Any index other than 1 counts as milliseconds.
    const PXSDelay::Units units = index == 1 ? PXSDelay::Semiquavers : PXSDelay::Milliseconds;
    // Picking the unit already in use does nothing: no conversion and no edit reported.
    if (units == delay.GetUnits()) return;
    const PXSDelay::DelayTimes times = delay.ChangeUnits(units);
    // The range changes before the values are set, so the converted times meet the new unit's
    // limits. For example, 4 semiquavers are set under 1..32 rather than 20..2000.
    SetEditRange(units == PXSDelay::Semiquavers);
    LeftDelayNumberEdit->SetValue(times.left);
    RightDelayNumberEdit->SetValue(times.right);
    ParameterEdited();
}
