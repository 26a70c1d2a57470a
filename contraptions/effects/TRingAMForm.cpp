/*
 * Builds the RingAM window: a frequency knob bound by name, and two radio buttons that show and
 * write the processor's AM flag. A click writes the flag through SetAM and reports the edit. A
 * change of "AM" from anywhere runs UpdateModeButtons, so both buttons follow it. Right clicks on
 * either button open the parameter menu for "AM" with Set Value disabled.
 */
#include "TRingAMForm.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

#include "KWQLKnob.h"
#include "PXRingAM.h"

TRingAMForm::TRingAMForm(PXContraption* contraption)
    : TContraptionForm(contraption, {132, 73}, QStringLiteral("RingAM")), ringAM(ProcessorAs<PXRingAM>())
{
    Label1 = Add<QLabel>("Label1", {2, 19, 60, 13}, QStringLiteral("Frequency"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FrequencyKnob = Add<KWQLKnob>("FrequencyKnob", {14, 35, 35, 35});
    FrequencyKnob->SetMin(20.0);
    FrequencyKnob->SetMax(1500.0);
    RingRadioButton = Add<QRadioButton>("RingRadioButton", {53, 36, 79, 17}, QStringLiteral("Ring Mod"));
    // Ring starts checked and stays so until the "AM" notification runs UpdateModeButtons.
    RingRadioButton->setChecked(true);
    AMRadioButton = Add<QRadioButton>("AMRadioButton", {53, 54, 79, 17}, QStringLiteral("AM"));

    Bind(FrequencyKnob, "Frequency");
    BindNotifyEvent([this](int) { UpdateModeButtons(); }, "AM");
    connect(RingRadioButton, &QRadioButton::clicked, this, [this] { RingRadioButtonClick(); });
    connect(AMRadioButton, &QRadioButton::clicked, this, [this] { AMRadioButtonClick(); });
}

void TRingAMForm::UpdateModeButtons()
{
    // Both buttons are set explicitly, so they match the property even when the change did not
    // come from a click.
    const bool am = ringAM.AM.Get();
    RingRadioButton->setChecked(!am);
    AMRadioButton->setChecked(am);
}

void TRingAMForm::SetAM(bool am)
{
    ringAM.AM.Set(am);
    ParameterEdited();
}

void TRingAMForm::RingRadioButtonClick() { SetAM(false); }
void TRingAMForm::AMRadioButtonClick() { SetAM(true); }

void TRingAMForm::RingRadioButtonMouseDown(QPoint screen)
{
    PrepareParameterMenu(nullptr, PropertyIndex("AM"));
    _PXPropPopupSetValue->setEnabled(false);
    _PXParameterPopupMenu->popup(screen);
}

// The window filters the events of all its controls; the buttons' right clicks are taken here
// before the window's own parameter menu would offer Set Value.
bool TRingAMForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the event, so only this menu appears. Every other event goes on to
    // the window's own filter.
    if ((watched == RingRadioButton || watched == AMRadioButton) && event->type() == QEvent::ContextMenu) {
        RingRadioButtonMouseDown(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return TContraptionForm::eventFilter(watched, event);
}
