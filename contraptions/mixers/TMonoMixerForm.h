#pragma once

#include <vector>

#include "TContraptionForm.h"

class KWQLKnob;
class PXMonoMixer;
class QLabel;

// The window of every mono mixer ("M2Mixer" ... "M12Mixer"): the master knob, then one gain knob
// per channel, numbered from 1 above the knobs. The channels are built from the mixer's inlet count.
class TMonoMixerForm : public TContraptionForm {
    Q_OBJECT

public:
    explicit TMonoMixerForm(PXContraption* contraption);

    QLabel* Label1;
    KWQLKnob* Knob1;
    KWQLKnob* MasterKnob;
    QLabel* Label2;

    // Entry k is the gain knob of channel k (from 0); entry 0 is Knob1.
    const std::vector<KWQLKnob*>& ChannelKnobs() const { return channelKnobs; }
    PXMonoMixer& Mixer() const { return mixer; }

private:
    std::vector<KWQLKnob*> channelKnobs;
    PXMonoMixer& mixer;
};
