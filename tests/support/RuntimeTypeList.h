#pragma once

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXIOContraptions.h"
#include "PXTestSignalGenerator.h"

// The contraption types the runtime itself defines (TestGen and the sixteen device channels),
// registered as the program's type list registers them, for tests below the type list.
inline void RegisterRuntimeTestTypes(PXContraptionFactory& factory)
{
    static PXFormlessContraptionMakerTemplate<PXTestSignalGenerator> testGen("TestGen", "Signal Generators", 1002);
    static PXSoundInMaker soundIn;
    static PXSoundOutMaker soundOut;
    static PXAuxOutMaker auxOut[] = {PXAuxOutMaker(1), PXAuxOutMaker(2), PXAuxOutMaker(3), PXAuxOutMaker(4),
                                     PXAuxOutMaker(5), PXAuxOutMaker(6), PXAuxOutMaker(7)};
    static PXAuxInMaker auxIn[] = {PXAuxInMaker(1), PXAuxInMaker(2), PXAuxInMaker(3), PXAuxInMaker(4),
                                   PXAuxInMaker(5), PXAuxInMaker(6), PXAuxInMaker(7)};
    factory.RegisterMaker(&testGen);
    factory.RegisterMaker(&soundIn);
    factory.RegisterMaker(&soundOut);
    for (auto& maker : auxOut) factory.RegisterMaker(&maker);
    for (auto& maker : auxIn) factory.RegisterMaker(&maker);
}
