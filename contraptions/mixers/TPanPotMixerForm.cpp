/*
 * Builds the pan-pot mixer window: the master knob and channel 1's pan knob, gain knob and number
 * caption are placed by hand and bound to MasterGain, Pan_0 and Gain_0, then those three are
 * cloned one pitch further right per further inlet, and the window is sized from the last gain
 * knob.
 */
#include "TPanPotMixerForm.h"

#include <QLabel>

#include "KWQLKnob.h"
#include "PXPanPotMixer.h"
#include "TMixerChannels.h"

TPanPotMixerForm::TPanPotMixerForm(PXContraption* contraption)
    : TContraptionForm(contraption, {140, 103}, QStringLiteral("Pan-pot Mixer")), mixer(ProcessorAs<PXPanPotMixer>())
{
    MasterKnob = Add<KWQLKnob>("MasterKnob", {30, 65, 35, 35});
    MasterKnob->SetMax(1.0);
    MasterKnob->SetFrequency(1.0);
    Label2 = Add<QLabel>("Label2", {30, 51, 35, 13}, QStringLiteral("Master"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Knob2 = Add<KWQLKnob>("Knob2", {75, 65, 35, 35});
    Knob2->SetMax(1.0);
    Knob2->SetFrequency(1.0);
    Label3 = Add<QLabel>("Label3", {0, 21, 22, 13}, QStringLiteral("Pan:"));
    Label4 = Add<QLabel>("Label4", {0, 61, 25, 13}, QStringLiteral("Gain:"));
    Knob1 = Add<KWQLKnob>("Knob1", {75, 25, 35, 35});
    Knob1->SetMax(1.0);
    Knob1->SetFrequency(1.0);
    Label1 = Add<QLabel>("Label1", {60, 21, 14, 13}, QStringLiteral("1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);

    BindKnob(MasterKnob, "MasterGain");
    BindKnob(Knob1, "Pan_0");
    BindKnob(Knob2, "Gain_0");

    const int channels = mixer.InletCount();
    panKnobs.assign(1, Knob1);
    gainKnobs.assign(1, Knob2);
    // With three inlets, k=2 gets knobs bound to Pan_2 and Gain_2, 90 pixels right of Knob1 and
    // Knob2, under the caption 3.
    for (int k = 1; k < channels; ++k) {
        const std::string pan = "Pan_" + std::to_string(k);
        const std::string gain = "Gain_" + std::to_string(k);
        panKnobs.push_back(AddChannelKnob(*this, *Knob1, k, pan.c_str()));
        gainKnobs.push_back(AddChannelKnob(*this, *Knob2, k, gain.c_str()));
        AddChannelLabel(*this, *Label1, k, QString::number(k + 1));
    }
    // Pan and gain knobs share their column's left edge (both start at x 75), so either list's
    // last knob gives the same width.
    FitMixerWidth(*this, *gainKnobs.back());
}
