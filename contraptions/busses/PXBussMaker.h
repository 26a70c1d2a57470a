#pragma once

#include <cstdint>
#include <memory>

#include "PXContraption.h"
#include "PXContraptionMaker.h"

// The maker of one buss type: the family's processor (PXMonoBuss or PXStereoBuss) made with the
// type's inlet count, in the category "Busses", without a window.
template <class Buss>
class PXBussMaker : public PXContraptionMaker {
public:
    PXBussMaker(const char* typeName, int helpContext, int32_t inletCount_)
        : PXContraptionMaker(typeName, "Busses", helpContext), inletCount(inletCount_)
    {
    }

    PXContraption* Create(const char* requestedName) override
    {
        auto processor = std::make_unique<Buss>(inletCount);
        auto* c = new PXContraption(this, requestedName, processor.get(), true);
        processor.release();
        return c;
    }

private:
    int32_t inletCount;  // the processor's inlets
};
