#include "PXContraptionTypes.h"

#include "PX5Zerad.h"
#include "PXAdditive10.h"
#include "PXBassline.h"
#include "PXCmixReverb.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXDediDiravo.h"
#include "PXDrums.h"
#include "PXFlanger.h"
#include "PXIOContraptions.h"
#include "PXMonoParametric.h"
#include "PXPhaser.h"
#include "PXRingAM.h"
#include "PXSDelay.h"
#include "PXStereoParametric.h"
#include "PXTestSignalGenerator.h"
#include "TCombs5Form.h"
#include "TDediDiravo.h"
#include "TFlangerForm.h"
#include "TParaEQForm.h"
#include "TPhaserForm.h"
#include "TRingAMForm.h"
#include "TSDelayForm.h"
#include "TSoundInForm.h"
#include "TSoundOutForm.h"
#include "TTestGenForm.h"
#include "TVSTContraptionForm.h"
#include "TVizodEruzirForm.h"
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

// Effects and filters.
PXContraptionMakerTemplate<PXCmixReverb, TVizodEruzirForm> vizodEruzirMaker("VizodEruzir", "Effects", 1009);
PXContraptionMakerTemplate<PXFlanger, TFlangerForm> flangerMaker("Flanger", "Effects", 1010);
PXContraptionMakerTemplate<PXPhaser, TPhaserForm> phaserMaker("Phaser", "Effects", 1022);
PXContraptionMakerTemplate<PX5Zerad, TCombs5Form> combs5Maker("5Zerad", "Filters", 1012);
PXContraptionMakerTemplate<PXRingAM, TRingAMForm> ringAMMaker("RingAM", "Effects", 1007);
PXContraptionMakerTemplate<PXSDelay, TSDelayForm> sDelayMaker("SDelay", "Effects", 1008);
PXContraptionMakerTemplate<PXDediDiravo, TDediDiravo> dediDiravoMaker("DediDiravo", "Effects", 1026);
PXContraptionMakerTemplate<PXMonoParametric, TParaEQForm> monoParaEQMaker("MParaEQ", "Filters", 1013);
PXContraptionMakerTemplate<PXStereoParametric, TParaEQForm> stereoParaEQMaker("SParaEQ", "Filters", 1013);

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

    // Effects and filters.
    factory.RegisterMaker(&vizodEruzirMaker);
    factory.RegisterMaker(&flangerMaker);
    factory.RegisterMaker(&phaserMaker);
    factory.RegisterMaker(&combs5Maker);
    factory.RegisterMaker(&ringAMMaker);
    factory.RegisterMaker(&sDelayMaker);
    factory.RegisterMaker(&dediDiravoMaker);
    factory.RegisterMaker(&monoParaEQMaker);
    factory.RegisterMaker(&stereoParaEQMaker);

    // The plug-ins the start-up scan found, after every built-in type, with their window.
    VSTContraptionMaker::SetFormFactory([](PXContraption* c) { return new TVSTContraptionForm(c); });
    VSTRegisterPluginTypes(factory);
}
