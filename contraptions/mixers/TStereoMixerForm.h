#pragma once

#include <vector>

#include "TContraptionForm.h"

class KWQLKnob;
class PXStereoMixer;
class QLabel;

// The window of every stereo mixer ("S2Mixer" ... "S12Mixer"): the master knob, then one gain knob
// per input pair, labelled with the pair's two inputs ("1 & 2", "3 & 4" ...). The pairs are built
// from the mixer's inlet count.
class TStereoMixerForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TStereoMixerForm(PXContraption* contraption);

    QLabel* Label2;
    KWQLKnob* MasterKnob;
    KWQLKnob* Knob1;
    QLabel* Label1;

    // Entry k is the gain knob of pair k (from 0); entry 0 is Knob1.
    const std::vector<KWQLKnob*>& PairKnobs() const { return pairKnobs; }
    PXStereoMixer& Mixer() const { return mixer; }

    // The caption of pair k: its left and right input, numbered from 1.
    static QString PairCaption(int k);

private:
    std::vector<KWQLKnob*> pairKnobs;
    PXStereoMixer& mixer;
};
