/*
 * Builds the mono mixer window: the master knob and channel 1's knob and caption are placed by
 * hand and bound to MasterGain and Gain_0, then channel 1's knob and caption are cloned once per
 * further inlet, and the window is sized to end one pitch after the last knob.
 */
#include "TMonoMixerForm.h"

#include <QLabel>

#include "KWQLKnob.h"
#include "PXMonoMixer.h"
#include "TMixerChannels.h"

TMonoMixerForm::TMonoMixerForm(PXContraption* contraption)
    : TContraptionForm(contraption, {104, 63}, QStringLiteral("Mono Mixer")), mixer(ProcessorAs<PXMonoMixer>())
{
    Label1 = Add<QLabel>("Label1", {45, 21, 14, 13}, QStringLiteral("1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Knob1 = Add<KWQLKnob>("Knob1", {60, 25, 35, 35});
    Knob1->SetMax(1.0);
    Knob1->SetFrequency(1.0);
    MasterKnob = Add<KWQLKnob>("MasterKnob", {15, 25, 35, 35});
    MasterKnob->SetMax(1.0);
    MasterKnob->SetFrequency(1.0);
    Label2 = Add<QLabel>("Label2", {0, 21, 14, 13}, QStringLiteral("M"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);

    BindKnob(MasterKnob, "MasterGain");
    BindKnob(Knob1, "Gain_0");

    const int channels = mixer.InletCount();
    channelKnobs.assign(1, Knob1);
    // Four inlets clone channels 1 to 3, bound to Gain_1 to Gain_3, standing 45, 90 and 135 pixels
    // right of Knob1 and captioned 2 to 4; with one inlet only Knob1 remains.
    for (int k = 1; k < channels; ++k) {
        const std::string gain = "Gain_" + std::to_string(k);
        channelKnobs.push_back(AddChannelKnob(*this, *Knob1, k, gain.c_str()));
        AddChannelLabel(*this, *Label1, k, QString::number(k + 1));
    }
    FitMixerWidth(*this, *channelKnobs.back());
}
