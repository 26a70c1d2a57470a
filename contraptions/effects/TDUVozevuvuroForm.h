/*
 * Declares the DUVozevuvuro window, a granular delay form whose constructor fixes its columns.
 */
#pragma once

#include "TGranularDelayForm.h"

// The DUVozevuvuro window.
class TDUVozevuvuroForm : public TGranularDelayForm {
    Q_OBJECT

public:
    explicit TDUVozevuvuroForm(PXContraption* contraption);
};
