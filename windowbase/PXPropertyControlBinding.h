#pragma once

#include <atomic>
#include <functional>

#include <QMetaObject>
#include <QString>

class DQProperty;
class DQPropertyInfo;
class KWNumberEdit;
class KWQLKnob;
class KWQLSlider;
class KWRangeSlider;
class QCheckBox;
class QWidget;
class TContraptionForm;

// One property of a window's contraption tied to one control (or to a notify routine). Made by the
// window's Bind calls in its constructor and owned by the window. The binding sets the control's
// range from the property's description, writes the property whenever the user moves the control
// (then reports the edit), shows the value hint while a knob or slider is held, and brings the
// control back in step when the window refreshes it (never reporting that as an edit).
//
// Threads: everything runs on the UI thread except `pending`, which the audio thread sets (through
// TContraptionForm::PropertyChanged) and the UI thread's flush clears before it reads the property.
class PXPropertyControlBinding {
public:
    PXPropertyControlBinding(TContraptionForm* form, int propertyIndex, int notifyId);
    PXPropertyControlBinding(const PXPropertyControlBinding&) = delete;
    PXPropertyControlBinding& operator=(const PXPropertyControlBinding&) = delete;
    virtual ~PXPropertyControlBinding() = default;

    // Sets the control from the property.
    virtual void UpdateControl() = 0;
    // The control the binding drives; null for notify and null bindings.
    virtual QWidget* Control() const { return nullptr; }
    // Whether the parameter menu offers "Set Value..." for this control (not for number edits and
    // check boxes, which take typed values themselves).
    virtual bool OffersSetValue() const { return true; }

    // The parameter menu's actions, aimed at this binding's property.
    void SetValueClick();
    void MapModulationClick();
    void QuickmapMIDIClick();
    void QuickmapAutomationClick();

    std::atomic<bool> pending{false};  // changed elsewhere, control not refreshed yet
    const int notifyId;                // routine to run after an edit or refresh; 0 = none
    const int propertyIndex;           // in the processor's property table
    TContraptionForm* const form;
    DQProperty* const property;
    const DQPropertyInfo* const info;

protected:
    // After a user edit: the notify routine, then the window's ParameterEdited.
    void Edited();
    // The property's value formatted in its display units.
    QString FormatValue(double value) const;
    // Min, max and the hint width from the description.
    int HintWidth() const;
};

// A knob or slider on a double property.
template <class ControlType>
class PXValueBinding : public PXPropertyControlBinding {
public:
    PXValueBinding(TContraptionForm* form, int propertyIndex, int notifyId, ControlType* control);
    void UpdateControl() override;
    QWidget* Control() const override;

private:
    void Changed(double value);
    void MouseDown(bool left);

    ControlType* control;
    int hintWidth;          // pixels
    bool updating = false;  // the binding itself sets the control
};
extern template class PXValueBinding<KWQLKnob>;
extern template class PXValueBinding<KWQLSlider>;

// A range slider on a range property: Value0 the low bound, Value1 the high one.
class PXRangeSliderBinding : public PXPropertyControlBinding {
public:
    PXRangeSliderBinding(TContraptionForm* form, int propertyIndex, int notifyId, KWRangeSlider* control);
    void UpdateControl() override;
    QWidget* Control() const override;

private:
    void Changed(double value0, double value1);
    QString HintText(double low, double high) const;

    KWRangeSlider* control;
    int hintWidth;
    bool updating = false;
};

// A number edit on a double (Value the double) or an integer property (edits truncate toward 0).
template <class Property, class Value>
class PXNumberEditBinding : public PXPropertyControlBinding {
public:
    PXNumberEditBinding(TContraptionForm* form, int propertyIndex, int notifyId, KWNumberEdit* control);
    // The window's bindings go before its controls: an edit that loses the focus while it is
    // destroyed must not reach this binding any more.
    ~PXNumberEditBinding() override;
    void UpdateControl() override;
    QWidget* Control() const override;
    bool OffersSetValue() const override { return false; }

private:
    void Changed(double value);

    KWNumberEdit* control;
    QMetaObject::Connection editingFinished;  // the edit's end of typing, to this binding
    bool updating = false;
};

// A check box on a bool property; ticked while the value equals `checkedWhenTrue`.
class PXCheckBoxBinding : public PXPropertyControlBinding {
public:
    PXCheckBoxBinding(TContraptionForm* form, int propertyIndex, int notifyId, QCheckBox* control,
                      bool checkedWhenTrue);
    void UpdateControl() override;
    QWidget* Control() const override;
    bool OffersSetValue() const override { return false; }

private:
    void Clicked(bool checked);

    bool updating = false;
    QCheckBox* control;
    bool checkedWhenTrue;
};

// No control: each refresh calls the routine with the property's index.
class PXNotifyEventBinding : public PXPropertyControlBinding {
public:
    PXNotifyEventBinding(TContraptionForm* form, int propertyIndex, int notifyId,
                         std::function<void(int propertyIndex)> event);
    void UpdateControl() override;

private:
    std::function<void(int)> event;
};

// No control: a change of the property only runs the notify routine.
class PXNullBinding : public PXPropertyControlBinding {
public:
    using PXPropertyControlBinding::PXPropertyControlBinding;
    void UpdateControl() override {}
};
