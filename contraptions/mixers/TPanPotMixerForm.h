#pragma once

#include <vector>

#include "TContraptionForm.h"

class KWQLKnob;
class PXPanPotMixer;
class QLabel;

// The window of every pan-pot mixer ("P2Mixer" ... "P12Mixer"): a row of pan knobs above a row of
// gain knobs, one column per channel numbered from 1, and the master knob to their left. The
// channels are built from the mixer's inlet count.
class TPanPotMixerForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TPanPotMixerForm(PXContraption* contraption);

    KWQLKnob* MasterKnob;
    QLabel* Label2;
    KWQLKnob* Knob2;  // gain of channel 1
    QLabel* Label3;
    QLabel* Label4;
    KWQLKnob* Knob1;  // pan of channel 1
    QLabel* Label1;

    // Entry k is the gain (pan) knob of channel k (from 0); entry 0 is Knob2 (Knob1).
    const std::vector<KWQLKnob*>& GainKnobs() const { return gainKnobs; }
    const std::vector<KWQLKnob*>& PanKnobs() const { return panKnobs; }
    PXPanPotMixer& Mixer() const { return mixer; }

private:
    std::vector<KWQLKnob*> gainKnobs;
    std::vector<KWQLKnob*> panKnobs;
    PXPanPotMixer& mixer;
};
