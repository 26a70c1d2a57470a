#include "PXContraptionTypes.h"

#include "PXContraptionFactory.h"

void PXRegisterContraptionTypes(PXContraptionFactory& factory)
{
    // Types join this list, in this order, as their processors are built.
    (void)factory;
}
