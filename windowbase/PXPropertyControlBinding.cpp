/*
 * Ties each contraption property to the control that edits it. Each constructor copies the
 * property's bounds into the control and hooks the control's callbacks. A user change writes the
 * property, updates the value hint, and calls Edited, which runs the notify routine and then the
 * form's ParameterEdited. UpdateControl works the other way: it sets the control from the property
 * while `updating` is raised, so the change callback returns early instead of reporting an edit.
 * Each parameter-menu action first tells the form which binding and property it targets, then runs
 * the form's handler.
 */
#include "PXPropertyControlBinding.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "KWQLSlider.h"
#include "KWRangeSlider.h"
#include "PXContraption.h"
#include "TContraptionForm.h"

namespace {

DQPropertyTable* TableOf(TContraptionForm* form)
{
    // Goes through the contraption's signal processor each time; the constructor uses it twice,
    // once for the property and once for its description, both by index.
    return form->GetContraption()->GetSignalProcessor()->GetPropertyTable();
}

// The control's rectangle in screen coordinates.
QRect ScreenRect(const QWidget* control) { return QRect(control->mapToGlobal(QPoint(0, 0)), control->size()); }

}  // namespace

// The property and its description are fetched once here and held as const pointers for the
// binding's whole life.
PXPropertyControlBinding::PXPropertyControlBinding(TContraptionForm* form_, int propertyIndex_, int notifyId_)
    : notifyId(notifyId_),
      propertyIndex(propertyIndex_),
      form(form_),
      property(TableOf(form_)->GetProperty(propertyIndex_)),
      info(TableOf(form_)->GetPropertyInfo(propertyIndex_))
{
}

void PXPropertyControlBinding::Edited()
{
    // A notifyId of 0 means no routine; when there is one, it runs before the form hears of the
    // edit.
    if (notifyId != 0) form->FireNotifyEvent(notifyId);
    form->ParameterEdited();
}

QString PXPropertyControlBinding::FormatValue(double value) const
{
    const DQPropertyUnits* units = info ? info->GetUnits() : nullptr;
    // With no description or no units, the value shows as a plain QString number.
    return units ? QString::fromStdString(units->Format(value)) : QString::number(value);
}

int PXPropertyControlBinding::HintWidth() const
{
    const DQPropertyUnits* units = info ? info->GetUnits() : nullptr;
    // With no units, the hint is sized to the fixed sample "0000.00".
    if (!units) return form->ValueHintTextWidth(QStringLiteral("0000.00"));
    // The units' widest text counts characters; in the hint's font a "+" is wider than a "-" and
    // digits and letters differ, so the texts of values across the range are measured as well.
    const double min = info->GetMinimum(), max = info->GetMaximum();
    int width = form->ValueHintTextWidth(QString::fromStdString(units->GetWidestText(min, max)));
    // The 65 samples (k = 0 .. 64) hit both bounds exactly: for 0 .. 1 they are 0, 1/64, ..., 1.
    // The result is the widest of these texts and the units' widest text.
    constexpr int kSamples = 64;
    for (int k = 0; k <= kSamples; ++k) {
        const double value = min + (max - min) * k / kSamples;
        width = std::max(width, form->ValueHintTextWidth(FormatValue(value)));
    }
    return width;
}

void PXPropertyControlBinding::SetValueClick()
{
    // PrepareParameterMenu records this binding and its index first, so the form's handler acts on
    // this property; each of the four actions does the same.
    form->PrepareParameterMenu(this, propertyIndex);
    form->SetValueClick();
}
void PXPropertyControlBinding::MapModulationClick()
{
    form->PrepareParameterMenu(this, propertyIndex);
    form->MapModulationClick();
}
void PXPropertyControlBinding::QuickmapMIDIClick()
{
    form->PrepareParameterMenu(this, propertyIndex);
    form->QuickmapMIDIClick();
}
void PXPropertyControlBinding::QuickmapAutomationClick()
{
    form->PrepareParameterMenu(this, propertyIndex);
    form->QuickmapAutomationClick();
}

// ---- knob and slider ------------------------------------------------------------------------------

template <class ControlType>
PXValueBinding<ControlType>::PXValueBinding(TContraptionForm* form_, int index, int id, ControlType* control_)
    : PXPropertyControlBinding(form_, index, id), control(control_)
{
    updating = true;  // the knob reports its own range changes as edits
    control->SetMin(info->GetMinimum());
    control->SetMax(info->GetMaximum());
    updating = false;
    // Measured once at construction, so the hint keeps one width while the value changes under the
    // mouse.
    hintWidth = HintWidth();
    control->OnChange = [this](QObject*, double value) { Changed(value); };
    control->OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        // Only a left press shows the hint; any button's release hides it.
        MouseDown(button == Qt::LeftButton);
    };
    control->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { form->HideValueHint(); };
}

template <class ControlType>
QWidget* PXValueBinding<ControlType>::Control() const
{
    return control;
}

template <class ControlType>
void PXValueBinding<ControlType>::UpdateControl()
{
    updating = true;
    // Read as a double property, which is the only kind this binding takes; the raised flag makes
    // OnChange ignore the SetValue.
    control->SetValue(static_cast<DQDoubleProperty*>(property)->Get());
    updating = false;
}

template <class ControlType>
void PXValueBinding<ControlType>::Changed(double value)
{
    // Changes caused by UpdateControl or by the constructor's range setting are neither written
    // back nor reported.
    if (updating) return;
    static_cast<DQDoubleProperty*>(property)->Set(value);
    // The hint text follows the value while the user drags.
    form->UpdateValueHint(FormatValue(value));
    Edited();
}

template <class ControlType>
void PXValueBinding<ControlType>::MouseDown(bool left)
{
    if (!left) return;
    // The hint opens over the control's screen rectangle, showing the property's current value.
    form->ShowValueHint(ScreenRect(control), FormatValue(static_cast<DQDoubleProperty*>(property)->Get()), hintWidth);
}

// The explicit instantiations match the extern declarations, one for each control type.
template class PXValueBinding<KWQLKnob>;
template class PXValueBinding<KWQLSlider>;

// ---- range slider --------------------------------------------------------------------------------

PXRangeSliderBinding::PXRangeSliderBinding(TContraptionForm* form_, int index, int id, KWRangeSlider* control_)
    : PXPropertyControlBinding(form_, index, id), control(control_)
{
    control->SetMin(info->GetMinimum());
    control->SetMax(info->GetMaximum());
    hintWidth = HintWidth();
    control->OnChange = [this](QObject*, double v0, double v1) { Changed(v0, v1); };
    control->OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        if (button != Qt::LeftButton) return;
        // The hint shows the stored range from the property, not the thumbs' positions.
        const DQRange r = static_cast<DQRangeProperty*>(property)->Get();
        form->ShowValueHint(ScreenRect(control), HintText(r.low, r.high), hintWidth);
    };
    control->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { form->HideValueHint(); };
}

QWidget* PXRangeSliderBinding::Control() const { return control; }

QString PXRangeSliderBinding::HintText(double low, double high) const
{
    // The high bound is on the first line and the low bound on the second.
    return FormatValue(high) + QStringLiteral("\r\n") + FormatValue(low);
}

void PXRangeSliderBinding::UpdateControl()
{
    updating = true;
    const DQRange r = static_cast<DQRangeProperty*>(property)->Get();
    control->SetValue0(r.low);
    control->SetValue1(r.high);
    updating = false;
}

void PXRangeSliderBinding::Changed(double value0, double value1)
{
    if (updating) return;
    // Value0 is stored as the low bound and Value1 as the high one, as given, narrowed to float
    // for DQRange.
    static_cast<DQRangeProperty*>(property)->Set(DQRange{static_cast<float>(value0), static_cast<float>(value1)});
    form->UpdateValueHint(HintText(value0, value1));
    Edited();
}

// ---- number edit ------------------------------------------------------------------------------------

template <class Property, class Value>
PXNumberEditBinding<Property, Value>::PXNumberEditBinding(TContraptionForm* form_, int index, int id,
                                                          KWNumberEdit* control_)
    : PXPropertyControlBinding(form_, index, id), control(control_)
{
    control->SetMin(info->GetMinimum());
    control->SetMax(info->GetMaximum());
    // Typed text is written when the user ends it (Enter, or the focus leaves), not at every
    // keystroke: typing 15000 must not play 1, 15 and 150 Hz on the way. Steps (arrow keys, the
    // drag button, the wheel) rewrite the text and are written at once.
    control->OnChange = [this](QObject*, double value) {
        if (control->Editor()->isModified()) return;
        Changed(value);
    };
    // The connection is kept so the destructor can cut it; its context is the form, so it also
    // ends when the form is destroyed.
    editingFinished = QObject::connect(control->Editor(), &QLineEdit::editingFinished, form, [this] {
        if (!control->Editor()->isModified()) return;
        // The flag is cleared before writing, so a second editingFinished for the same text
        // (Enter, then the focus leaving) writes nothing.
        control->Editor()->setModified(false);
        Changed(control->GetValue());
    });
}

template <class Property, class Value>
PXNumberEditBinding<Property, Value>::~PXNumberEditBinding()
{
    // Both routes into Changed, the signal and OnChange, are cleared, so neither can reach this
    // binding after it is gone.
    QObject::disconnect(editingFinished);
    control->OnChange = nullptr;
}

template <class Property, class Value>
QWidget* PXNumberEditBinding<Property, Value>::Control() const
{
    return control;
}

template <class Property, class Value>
void PXNumberEditBinding<Property, Value>::UpdateControl()
{
    updating = true;
    // An int property's value widens to double without loss.
    control->SetValue(static_cast<double>(static_cast<Property*>(property)->Get()));
    updating = false;
}

template <class Property, class Value>
void PXNumberEditBinding<Property, Value>::Changed(double value)
{
    if (updating) return;
    if constexpr (std::is_same_v<Value, int>) {
        // Truncated toward zero; a value beyond the integer range stops at its end.
        const double t = std::trunc(value);
        // For example, -3.7 stores -3 and 3e10 stores 2147483647, while NaN or an infinity stores
        // 0.
        const double clamped = std::isfinite(t) ? std::clamp(t, -2147483648.0, 2147483647.0) : 0.0;
        static_cast<Property*>(property)->Set(static_cast<int32_t>(clamped));
    } else {
        static_cast<Property*>(property)->Set(value);
    }
    Edited();
}

// One instantiation for double properties and one for integer properties.
template class PXNumberEditBinding<DQDoubleProperty, double>;
template class PXNumberEditBinding<DQIntProperty, int>;

// ---- check box ---------------------------------------------------------------------------------------

PXCheckBoxBinding::PXCheckBoxBinding(TContraptionForm* form_, int index, int id, QCheckBox* control_,
                                     bool checkedWhenTrue_)
    : PXPropertyControlBinding(form_, index, id), control(control_), checkedWhenTrue(checkedWhenTrue_)
{
    // QCheckBox's clicked comes from a click, not from setChecked, so UpdateControl's changes do
    // not reach Clicked; the updating flag guards it as well.
    QObject::connect(control, &QCheckBox::clicked, form, [this](bool checked) { Clicked(checked); });
}

QWidget* PXCheckBoxBinding::Control() const { return control; }

void PXCheckBoxBinding::UpdateControl()
{
    updating = true;
    const bool value = static_cast<DQBoolProperty*>(property)->Get();
    // With checkedWhenTrue false the box is inverted: a true value shows unticked.
    control->setChecked(value ? checkedWhenTrue : !checkedWhenTrue);
    updating = false;
}

void PXCheckBoxBinding::Clicked(bool checked)
{
    if (updating) return;
    // The inverse mapping: a ticked box stores checkedWhenTrue, an unticked one its opposite.
    static_cast<DQBoolProperty*>(property)->Set(checked ? checkedWhenTrue : !checkedWhenTrue);
    Edited();
}

// ---- notify ---------------------------------------------------------------------------------------------

PXNotifyEventBinding::PXNotifyEventBinding(TContraptionForm* form_, int index, int id, std::function<void(int)> event_)
    : PXPropertyControlBinding(form_, index, id), event(std::move(event_))
{
}

void PXNotifyEventBinding::UpdateControl()
{
    // Each refresh calls the routine with the property's index; with no routine set, nothing
    // happens.
    if (event) event(propertyIndex);
}
