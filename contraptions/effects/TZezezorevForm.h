#pragma once

#include "TGranularDelayForm.h"

// The Zezezorev window: the DUVozevuvuro's controls and the grains' filter ranges.
class TZezezorevForm : public TGranularDelayForm {
    Q_OBJECT

public:
    explicit TZezezorevForm(PXContraption* contraption);
};
