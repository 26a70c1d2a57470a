#include "PXContraptionTypes.h"

#include "PXAdditive10.h"
#include "PXBassline.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXDrums.h"
#include "PXIOContraptions.h"
#include "PXTestSignalGenerator.h"
#include "TSoundInForm.h"
#include "TSoundOutForm.h"
#include "TTestGenForm.h"
#include "TVSTContraptionForm.h"
#include "VSTContraptionMaker.h"
#include "VSTPluginScan.h"

// Every contraption type's maker: one static object per type, alive for the whole run, defined
// here and registered below in the one fixed order of the makers' indices and of the New menu.
namespace {

PXContraptionMakerTemplate<PXTestSignalGenerator, TTestGenForm> testGenMaker("TestGen", "Signal Generators", 1002);

// The makers of the device channels; SoundIn and SoundOut are given their windows here.
PXWindowedMaker<PXSoundInMaker, TSoundInForm> soundInMaker;
PXWindowedMaker<PXSoundOutMaker, TSoundOutForm> soundOutMaker;
PXAuxOutMaker auxOutMakers[] = {PXAuxOutMaker(1), PXAuxOutMaker(2), PXAuxOutMaker(3), PXAuxOutMaker(4),
                                PXAuxOutMaker(5), PXAuxOutMaker(6), PXAuxOutMaker(7)};
PXAuxInMaker auxInMakers[] = {PXAuxInMaker(1), PXAuxInMaker(2), PXAuxInMaker(3), PXAuxInMaker(4),
                              PXAuxInMaker(5), PXAuxInMaker(6), PXAuxInMaker(7)};

// Signal generators played by the song clock and the additive oscillator (made without a window
// until their windows come).
PXFormlessContraptionMakerTemplate<PXDrums> drumsMaker("Drums", "Signal Generators", 1004);
PXFormlessContraptionMakerTemplate<PXBassline> basslineMaker("Bassline", "Signal Generators", 1006);
PXFormlessContraptionMakerTemplate<PXAdditive10> additive10Maker("10Duzuzadiz", "Signal Generators", 1005);

}  // namespace

void PXRegisterContraptionTypes(PXContraptionFactory& factory)
{
    // Types join this list, in this order, as their processors are built.
    factory.RegisterMaker(&testGenMaker);
    factory.RegisterMaker(&soundInMaker);
    factory.RegisterMaker(&soundOutMaker);
    for (auto& maker : auxOutMakers) factory.RegisterMaker(&maker);
    for (auto& maker : auxInMakers) factory.RegisterMaker(&maker);

    // Signal generators.
    factory.RegisterMaker(&drumsMaker);
    factory.RegisterMaker(&basslineMaker);
    factory.RegisterMaker(&additive10Maker);

    // The plug-ins the start-up scan found, after every built-in type, with their window.
    VSTContraptionMaker::SetFormFactory([](PXContraption* c) { return new TVSTContraptionForm(c); });
    VSTRegisterPluginTypes(factory);
}
