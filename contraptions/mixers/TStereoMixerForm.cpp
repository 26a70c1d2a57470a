/*
 * Builds the stereo mixer window: one gain knob and caption per input pair, pair 0's placed by
 * hand and bound to Gain_0, the rest cloned one pitch apart; the width is fitted first, then the
 * captions are narrowed together to fit the pitch.
 */
#include "TStereoMixerForm.h"

#include <QLabel>

#include "KWQLKnob.h"
#include "PXStereoMixer.h"
#include "TMixerChannels.h"

TStereoMixerForm::TStereoMixerForm(PXContraption* contraption)
    : TContraptionForm(contraption, {131, 73}, QStringLiteral("Stereo Mixer")), mixer(ProcessorAs<PXStereoMixer>())
{
    Label2 = Add<QLabel>("Label2", {0, 21, 56, 13}, QStringLiteral("Master"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MasterKnob = Add<KWQLKnob>("MasterKnob", {10, 35, 35, 35});
    MasterKnob->SetMax(1.0);
    MasterKnob->SetFrequency(1.0);
    Knob1 = Add<KWQLKnob>("Knob1", {55, 35, 35, 35});
    Knob1->SetMax(1.0);
    Knob1->SetFrequency(1.0);
    Label1 = Add<QLabel>("Label1", {45, 21, 56, 13});
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(PairCaption(0));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    BindKnob(MasterKnob, "MasterGain");
    BindKnob(Knob1, "Gain_0");

    // Inlets count both sides of each pair: eight inlets make four pairs, captioned 1 & 2 up to 7
    // & 8.
    const int pairs = mixer.InletCount() / 2;
    pairKnobs.assign(1, Knob1);
    // Every pair's label is gathered here so the whole row can take one narrowed font.
    std::vector<QLabel*> captions{Label1};
    for (int k = 1; k < pairs; ++k) {
        const std::string gain = "Gain_" + std::to_string(k);
        pairKnobs.push_back(AddChannelKnob(*this, *Knob1, k, gain.c_str()));
        captions.push_back(AddChannelLabel(*this, *Label1, k, PairCaption(k)));
    }
    FitMixerWidth(*this, *pairKnobs.back());
    FitChannelCaptions(captions);
}

QString TStereoMixerForm::PairCaption(int k)
{
    // Pair 3 gives 7 and 8, so the caption reads 7 & 8.
    return QStringLiteral("%1 & %2").arg(2 * k + 1).arg(2 * k + 2);
}
