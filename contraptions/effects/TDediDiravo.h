#pragma once

#include "TContraptionForm.h"

class KWQLSlider;
class QLabel;

// The DediDiravo window: input gain, bit depth and decimation.
class TDediDiravo : public TContraptionForm {
    Q_OBJECT

public:
    explicit TDediDiravo(PXContraption* contraption);

    KWQLSlider* InputGainSlider;
    QLabel* AmpQuant;  // the bit depth's caption
    KWQLSlider* BitDepthSlider;
    KWQLSlider* DecimationSlider;
};
