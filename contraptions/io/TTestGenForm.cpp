/*
 * Builds the test signal generator window: the volume knob and frequency edit are bound by
 * property name to the generator, while its Waveform parameter is mirrored by hand between two
 * radio buttons. A Waveform change from elsewhere redraws the buttons, and a click writes it back.
 */
#include "TTestGenForm.h"

#include <QLabel>
#include <QRadioButton>


#include "KWNumberEdit.h"
#include "KWQLKnob.h"
#include "PXTestSignalGenerator.h"

TTestGenForm::TTestGenForm(PXContraption* contraption)
    : TContraptionForm(contraption, {182, 73}, QStringLiteral("Test Signal Generator")),
      generator(ProcessorAs<PXTestSignalGenerator>())
{
    SineRadioButton = Add<QRadioButton>("SineRadioButton", {2, 20, 49, 25}, QStringLiteral("Sine"));
    SineRadioButton->setChecked(true);
    NoiseRadioButton = Add<QRadioButton>("NoiseRadioButton", {2, 50, 49, 19}, QStringLiteral("Noise"));
    FrequencyEdit = Add<KWNumberEdit>("FrequencyEdit", {45, 22, 66, 21});
    FrequencyEdit->SetMin(10);
    FrequencyEdit->SetMax(20000);
    // Starts at the maximum; the value the generator holds comes through the binding.
    FrequencyEdit->SetValue(20000);
    FrequencyEdit->SetIncrement(1);
    Label2 = Add<QLabel>("Label2", {113, 25, 19, 13}, QStringLiteral("(Hz)"));
    Label1 = Add<QLabel>("Label1", {137, 21, 40, 13}, QStringLiteral("Volume"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    VolumeKnob = Add<KWQLKnob>("VolumeKnob", {140, 35, 35, 35});
    VolumeKnob->SetMax(1.0);
    VolumeKnob->SetFrequency(1.0);

    Bind(VolumeKnob, "Amplitude");
    Bind(FrequencyEdit, "Frequency");
    // Whenever Waveform changes, UpdateWaveform redraws the radio buttons.
    BindNotifyEvent([this](int) { UpdateWaveform(); }, "Waveform");
    connect(SineRadioButton, &QRadioButton::clicked, this, [this] { SineRadioButtonClick(); });
    // Both buttons share one handler, which reads only whether Sine is checked.
    connect(NoiseRadioButton, &QRadioButton::clicked, this, [this] { SineRadioButtonClick(); });
    ParameterMenuFor(SineRadioButton, "Waveform");
    ParameterMenuFor(NoiseRadioButton, "Waveform");
}

void TTestGenForm::UpdateWaveform()
{
    // Waveform 1 is sine; any other value shows noise.
    const bool sine = generator.Waveform.Get() == 1;
    SineRadioButton->setChecked(sine);
    NoiseRadioButton->setChecked(!sine);
}

void TTestGenForm::SineRadioButtonClick()
{
    // Writes 1 for sine and 0 for noise.
    generator.Waveform.Set(SineRadioButton->isChecked() ? 1 : 0);
    ParameterEdited();
}
