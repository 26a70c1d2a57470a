/*
 * Builds the crossfader window: the master knob, the knob for trim A, the horizontal fade slider
 * and the knob for trim B. Each control is bound by name to one of the processor's properties, and
 * each knob's range reaches PXCrossfader::MaxGain, the top of the registered gain range.
 */
#include "TCrossfaderForm.h"

#include <QLabel>

#include "KWQLKnob.h"
#include "KWQLSlider.h"
#include "PXCrossfader.h"

TCrossfaderForm::TCrossfaderForm(PXContraption* contraption)
    : TContraptionForm(contraption, {292, 74}, QStringLiteral("Crossfader")), crossfader(ProcessorAs<PXCrossfader>())
{
    Knob1 = Add<KWQLKnob>("Knob1", {51, 34, 35, 35});
    Knob1->SetMax(PXCrossfader::MaxGain);
    Knob1->SetFrequency(1.0);
    Label1 = Add<QLabel>("Label1", {41, 20, 56, 13});
    Knob2 = Add<KWQLKnob>("Knob2", {251, 34, 35, 35});
    Knob2->SetMax(PXCrossfader::MaxGain);
    Knob2->SetFrequency(1.0);
    Label2 = Add<QLabel>("Label2", {241, 20, 56, 13});
    Fader = Add<KWQLSlider>("Fader", {96, 34, 144, 35});
    Fader->SetOrientation(soHorizontal);
    // A maximum of 1 matches Fade's registered range of 0 .. 1.
    Fader->SetMax(1.0);
    Fader->SetFrequency(1.0);
    Label3 = Add<QLabel>("Label3", {-2, 20, 46, 13}, QStringLiteral("Master"));
    MasterKnob = Add<KWQLKnob>("MasterKnob", {3, 34, 35, 35});
    MasterKnob->SetMax(PXCrossfader::MaxGain);
    MasterKnob->SetFrequency(1.0);
    // Plain text: the pairs' captions show their ampersand as it stands.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(QStringLiteral("1 & 2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setText(QStringLiteral("3 & 4"));
    // Each caption is 56 pixels wide and centred: 41 + 28 = 69 lies over the knob's centre at 51 +
    // 17.5.
    for (QLabel* label : {Label1, Label2, Label3}) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Binding is by property name, so these strings must match the names
    // PXCrossfader::GetPropertyTable registers.
    BindSlider(Fader, "Fade");
    BindKnob(Knob1, "TrimA");
    BindKnob(Knob2, "TrimB");
    BindKnob(MasterKnob, "MasterGain");
}
