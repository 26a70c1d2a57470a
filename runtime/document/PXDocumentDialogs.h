#pragma once

#include <string>
#include <vector>

#include "KWDocumentDialogs.h"

// The document dialogs of a patch: also the report of contraption types without a maker.
class PXDocumentDialogs : public KWDocumentDialogs {
public:
    // One entry per contraption that could not be made, in file order (a type may repeat).
    virtual void ReportUnknownContraptions(const std::vector<std::string>& typeNames) = 0;
};
