#include "PXContraptionTypes.h"

#include "PXContraptionFactory.h"
#include "PXTestSignalGenerator.h"

void PXRegisterContraptionTypes(PXContraptionFactory& factory)
{
    factory.RegisterMaker(&PXTestGenMaker);
    // Types join this list, in this order, as their processors are built.
    (void)factory;
}
