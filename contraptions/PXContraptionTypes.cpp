/*
 * Defines one long-lived maker object for each built-in contraption type and hands their addresses
 * to a factory in a fixed sequence. Most makers pair a processor class with a window class through
 * PXContraptionMakerTemplate, and the formless template pairs a processor with no window. Each
 * carries a type name, a menu category and a number. The makers live in an anonymous namespace
 * with static storage duration, so the pointers the factory keeps stay valid for the whole run.
 * PXRegisterContraptionTypes is the only path from these objects to the factory, and it adds every
 * built-in type before the plug-in types the scan found.
 */
#include "PXContraptionTypes.h"

#include <initializer_list>

#include "PX5Zerad.h"
#include "PXAdditive10.h"
#include "PXArpeggiator.h"
#include "PXBassline.h"
#include "PXBussMaker.h"
#include "PXCmixReverb.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXCrossfader.h"
#include "PXDediDiravo.h"
#include "PXDUVozevuvuro.h"
#include "PXDrums.h"
#include "PXFlanger.h"
#include "PXGain.h"
#include "PXIOContraptions.h"
#include "PXInvert.h"
#include "PXLoopPlayer.h"
#include "PXMonoBuss.h"
#include "PXMonoMixer.h"
#include "PXMonoParametric.h"
#include "PXPanPotMixer.h"
#include "PXPhaser.h"
#include "PXRingAM.h"
#include "PXRissetFilters.h"
#include "PXRissetTones.h"
#include "PXRoutingMatrix.h"
#include "PXSDelay.h"
#include "PXSSpat.h"
#include "PXShaper.h"
#include "PXStereoBuss.h"
#include "PXStereoMixer.h"
#include "PXStereoParametric.h"
#include "PXTestSignalGenerator.h"
#include "PXVaziraDezavu.h"
#include "PXZezezorev.h"
#include "TAdditive10Form.h"
#include "TArpeggiatorForm.h"
#include "TBasslineForm.h"
#include "TCombs5Form.h"
#include "TCrossfaderForm.h"
#include "TDUVozevuvuroForm.h"
#include "TDediDiravo.h"
#include "TDrumsForm.h"
#include "TFlangerForm.h"
#include "TGainForm.h"
#include "TLoopPlayerForm.h"
#include "TMonoMixerForm.h"
#include "TPanPotMixerForm.h"
#include "TParaEQForm.h"
#include "TPhaserForm.h"
#include "TRingAMForm.h"
#include "TRissetFiltersForm.h"
#include "TRissetTonesForm.h"
#include "TRoutingMatrixForm.h"
#include "TSDelayForm.h"
#include "TSSpatForm.h"
#include "TShaperForm.h"
#include "TSoundInForm.h"
#include "TSoundOutForm.h"
#include "TStereoMixerForm.h"
#include "TTestGenForm.h"
#include "TVSTContraptionForm.h"
#include "TVaziraDezavuForm.h"
#include "TVizodEruzirForm.h"
#include "TZezezorevForm.h"
#include "VSTContraptionMaker.h"
#include "VSTPluginScan.h"

// Every contraption type's maker: one static object per type, alive for the whole run, defined
// here and registered below in the one fixed order of the makers' indices and of the New menu.
namespace {

// Registered first, so it takes the first place in the factory's order, ahead of the device
// channels.
PXContraptionMakerTemplate<PXTestSignalGenerator, TTestGenForm> testGenMaker("TestGen", "Signal Generators", 1002);

// The makers of the device channels; SoundIn and SoundOut are given their windows here.
PXWindowedMaker<PXSoundInMaker, TSoundInForm> soundInMaker;
// PXWindowedMaker gives the device-channel makers their windows, TSoundInForm and TSoundOutForm;
// the aux makers below are given no window type here.
PXWindowedMaker<PXSoundOutMaker, TSoundOutForm> soundOutMaker;
// Seven aux-out makers are constructed with 1 through 7, and the array order is the order they are
// registered in, so their numbering and their registration sequence agree.
PXAuxOutMaker auxOutMakers[] = {PXAuxOutMaker(1), PXAuxOutMaker(2), PXAuxOutMaker(3), PXAuxOutMaker(4),
                                PXAuxOutMaker(5), PXAuxOutMaker(6), PXAuxOutMaker(7)};
// Aux inputs work the same way, and they are registered as one block right after all seven aux
// outputs, not interleaved with them.
PXAuxInMaker auxInMakers[] = {PXAuxInMaker(1), PXAuxInMaker(2), PXAuxInMaker(3), PXAuxInMaker(4),
                              PXAuxInMaker(5), PXAuxInMaker(6), PXAuxInMaker(7)};

// Signal generators played by the song clock and the additive oscillator.
PXContraptionMakerTemplate<PXDrums, TDrumsForm> drumsMaker("Drums", "Signal Generators", 1004);
// Defined in the order they are registered, but only the calls in PXRegisterContraptionTypes fix
// the factory's order, so a new type must be added there as well as here.
PXContraptionMakerTemplate<PXBassline, TBasslineForm> basslineMaker("Bassline", "Signal Generators", 1006);
PXContraptionMakerTemplate<PXAdditive10, TAdditive10Form> additive10Maker("10Duzuzadiz", "Signal Generators", 1005);
PXContraptionMakerTemplate<PXLoopPlayer, TLoopPlayerForm> loopPlayerMaker("LoopPlayer", "Signal Generators", 1003);
// Arpeggiator, and RissetTones below, are in the "Beta" category although they are registered
// among the signal generators.
PXContraptionMakerTemplate<PXArpeggiator, TArpeggiatorForm> arpeggiatorMaker("Arpeggiator", "Beta", 1030);
PXContraptionMakerTemplate<PXVaziraDezavu, TVaziraDezavuForm> vaziraDezavuMaker("VaziraDezavu", "Signal Generators", 1021);
PXContraptionMakerTemplate<PXRissetTones, TRissetTonesForm> rissetTonesMaker("RissetTones", "Beta", 1031);

// Mixing and routing.
PXContraptionMakerTemplate<PXM2Mixer, TMonoMixerForm> m2MixerMaker("M2Mixer", "Mixers", 1016);
// The mono mixers share the number 1016 and one window class, TMonoMixerForm; the stereo (1014)
// and pan-pot (1015) families do the same with their own forms, so one form class serves every
// channel count in its family.
PXContraptionMakerTemplate<PXM3Mixer, TMonoMixerForm> m3MixerMaker("M3Mixer", "Mixers", 1016);
PXContraptionMakerTemplate<PXM4Mixer, TMonoMixerForm> m4MixerMaker("M4Mixer", "Mixers", 1016);
PXContraptionMakerTemplate<PXM6Mixer, TMonoMixerForm> m6MixerMaker("M6Mixer", "Mixers", 1016);
PXContraptionMakerTemplate<PXM8Mixer, TMonoMixerForm> m8MixerMaker("M8Mixer", "Mixers", 1016);
PXContraptionMakerTemplate<PXM12Mixer, TMonoMixerForm> m12MixerMaker("M12Mixer", "Mixers", 1016);
PXContraptionMakerTemplate<PXS2Mixer, TStereoMixerForm> s2MixerMaker("S2Mixer", "Mixers", 1014);
PXContraptionMakerTemplate<PXS3Mixer, TStereoMixerForm> s3MixerMaker("S3Mixer", "Mixers", 1014);
PXContraptionMakerTemplate<PXS4Mixer, TStereoMixerForm> s4MixerMaker("S4Mixer", "Mixers", 1014);
PXContraptionMakerTemplate<PXS6Mixer, TStereoMixerForm> s6MixerMaker("S6Mixer", "Mixers", 1014);
PXContraptionMakerTemplate<PXS8Mixer, TStereoMixerForm> s8MixerMaker("S8Mixer", "Mixers", 1014);
PXContraptionMakerTemplate<PXS12Mixer, TStereoMixerForm> s12MixerMaker("S12Mixer", "Mixers", 1014);
PXContraptionMakerTemplate<PXP2Mixer, TPanPotMixerForm> p2MixerMaker("P2Mixer", "Mixers", 1015);
PXContraptionMakerTemplate<PXP3Mixer, TPanPotMixerForm> p3MixerMaker("P3Mixer", "Mixers", 1015);
PXContraptionMakerTemplate<PXP4Mixer, TPanPotMixerForm> p4MixerMaker("P4Mixer", "Mixers", 1015);
PXContraptionMakerTemplate<PXP6Mixer, TPanPotMixerForm> p6MixerMaker("P6Mixer", "Mixers", 1015);
PXContraptionMakerTemplate<PXP8Mixer, TPanPotMixerForm> p8MixerMaker("P8Mixer", "Mixers", 1015);
PXContraptionMakerTemplate<PXP12Mixer, TPanPotMixerForm> p12MixerMaker("P12Mixer", "Mixers", 1015);
// Buss makers take a name, a number and a count; for the mono busses the count equals the number
// in the name.
PXBussMaker<PXMonoBuss> monoBussMakers[] = {{"M2Buss", 1018, 2}, {"M3Buss", 1018, 3}, {"M4Buss", 1018, 4},
                                            {"M6Buss", 1018, 6}, {"M8Buss", 1018, 8}, {"M12Buss", 1018, 12}};
// For the stereo busses the count is twice the number in the name, from 4 for S2Buss to 24 for
// S12Buss.
PXBussMaker<PXStereoBuss> stereoBussMakers[] = {{"S2Buss", 1019, 4},  {"S3Buss", 1019, 6},  {"S4Buss", 1019, 8},
                                                {"S6Buss", 1019, 12}, {"S8Buss", 1019, 16}, {"S12Buss", 1019, 24}};
PXContraptionMakerTemplate<PXCrossfader, TCrossfaderForm> crossfaderMaker("Crossfader", "Mixers", 1017);
// Both matrix sizes share 1023 but have different window classes, TF4x4MatrixForm and
// TF8x8MatrixForm.
PXContraptionMakerTemplate<PX4x4Matrix, TF4x4MatrixForm> matrix4x4Maker("4x4Matrix", "Mixers", 1023);
PXContraptionMakerTemplate<PX8x8Matrix, TF8x8MatrixForm> matrix8x8Maker("8x8Matrix", "Mixers", 1023);
// The four gain types share TGainForm and the number 1029.
PXContraptionMakerTemplate<PXMGain, TGainForm> mGainMaker("MGain", "Mixers", 1029);
PXContraptionMakerTemplate<PXSGain, TGainForm> sGainMaker("SGain", "Mixers", 1029);
PXContraptionMakerTemplate<PXQGain, TGainForm> qGainMaker("QGain", "Mixers", 1029);
PXContraptionMakerTemplate<PXOGain, TGainForm> oGainMaker("OGain", "Mixers", 1029);
// Invert has no window, so the formless template takes only the processor class.
PXFormlessContraptionMakerTemplate<PXInvert> invertMaker("Invert", "Mixers", 1028);

// Effects and filters.
PXContraptionMakerTemplate<PXCmixReverb, TVizodEruzirForm> vizodEruzirMaker("VizodEruzir", "Effects", 1009);
PXContraptionMakerTemplate<PXFlanger, TFlangerForm> flangerMaker("Flanger", "Effects", 1010);
PXContraptionMakerTemplate<PXPhaser, TPhaserForm> phaserMaker("Phaser", "Effects", 1022);
PXContraptionMakerTemplate<PX5Zerad, TCombs5Form> combs5Maker("5Zerad", "Filters", 1012);
PXContraptionMakerTemplate<PXRingAM, TRingAMForm> ringAMMaker("RingAM", "Effects", 1007);
PXContraptionMakerTemplate<PXSDelay, TSDelayForm> sDelayMaker("SDelay", "Effects", 1008);
PXContraptionMakerTemplate<PXSSpat, TSSpatForm> zirezMaker("ZIrez", "Effects", 1020);
PXContraptionMakerTemplate<PXShaper, TShaperForm> shaperMaker("Shaper", "Effects", 1027);
PXContraptionMakerTemplate<PXDediDiravo, TDediDiravo> dediDiravoMaker("DediDiravo", "Effects", 1026);
// The mono and stereo parametric EQs share TParaEQForm and 1013, and they sit in "Filters" with
// 5Zerad; the others in this group are "Effects" or "Beta".
PXContraptionMakerTemplate<PXMonoParametric, TParaEQForm> monoParaEQMaker("MParaEQ", "Filters", 1013);
PXContraptionMakerTemplate<PXStereoParametric, TParaEQForm> stereoParaEQMaker("SParaEQ", "Filters", 1013);
PXContraptionMakerTemplate<PXDUVozevuvuro, TDUVozevuvuroForm> duVozevuvuroMaker("DUVozevuvuro", "Effects", 1011);
// RissetFilters and Zezezorev are in "Beta", and they are the last built-in types registered.
PXContraptionMakerTemplate<PXRissetFilters, TRissetFiltersForm> rissetFiltersMaker("RissetFilters", "Beta", 1032);
PXContraptionMakerTemplate<PXZezezorev, TZezezorevForm> zezezorevMaker("Zezezorev", "Beta", 1033);

}  // namespace

// The factory's sequence of makers follows these calls exactly, so inserting a type anywhere but
// the end shifts the place of every later type.
void PXRegisterContraptionTypes(PXContraptionFactory& factory)
{
    // Types join this list, in this order, as their processors are built.
    factory.RegisterMaker(&testGenMaker);
    // The device channels come right after the test generator and before any aux channel.
    factory.RegisterMaker(&soundInMaker);
    factory.RegisterMaker(&soundOutMaker);
    // These loops register aux outs 1 to 7 and then aux ins 1 to 7, in array order.
    for (auto& maker : auxOutMakers) factory.RegisterMaker(&maker);
    for (auto& maker : auxInMakers) factory.RegisterMaker(&maker);

    // Signal generators.
    factory.RegisterMaker(&drumsMaker);
    factory.RegisterMaker(&basslineMaker);
    factory.RegisterMaker(&additive10Maker);
    factory.RegisterMaker(&loopPlayerMaker);
    factory.RegisterMaker(&arpeggiatorMaker);
    factory.RegisterMaker(&vaziraDezavuMaker);
    factory.RegisterMaker(&rissetTonesMaker);

    // Mixing and routing.
    for (PXContraptionMaker* maker : std::initializer_list<PXContraptionMaker*>{
             &m2MixerMaker, &m3MixerMaker, &m4MixerMaker, &m6MixerMaker, &m8MixerMaker, &m12MixerMaker,
             &s2MixerMaker, &s3MixerMaker, &s4MixerMaker, &s6MixerMaker, &s8MixerMaker, &s12MixerMaker,
             &p2MixerMaker, &p3MixerMaker, &p4MixerMaker, &p6MixerMaker, &p8MixerMaker, &p12MixerMaker})
        factory.RegisterMaker(maker);
    // The busses follow the 18 mixers, mono first and then stereo, each array in its size order.
    for (auto& maker : monoBussMakers) factory.RegisterMaker(&maker);
    for (auto& maker : stereoBussMakers) factory.RegisterMaker(&maker);
    // Crossfader, the matrices, the gains and Invert close the mixing group, in the order this
    // list gives.
    for (PXContraptionMaker* maker : std::initializer_list<PXContraptionMaker*>{
             &crossfaderMaker, &matrix4x4Maker, &matrix8x8Maker, &mGainMaker, &sGainMaker, &qGainMaker,
             &oGainMaker, &invertMaker})
        factory.RegisterMaker(maker);

    // Effects and filters.
    for (PXContraptionMaker* maker : std::initializer_list<PXContraptionMaker*>{
             &vizodEruzirMaker, &flangerMaker, &phaserMaker, &combs5Maker, &ringAMMaker, &sDelayMaker,
             &zirezMaker, &shaperMaker, &dediDiravoMaker, &monoParaEQMaker, &stereoParaEQMaker, &duVozevuvuroMaker,
             &rissetFiltersMaker, &zezezorevMaker})
        factory.RegisterMaker(maker);

    // The plug-ins the start-up scan found, after every built-in type, with their window.
    VSTContraptionMaker::SetFormFactory([](PXContraption* c) { return new TVSTContraptionForm(c); });
    // The form factory is set before the plug-in types are registered, so it is in place by the
    // time any plug-in maker is added; plug-in types always come after every built-in one.
    VSTRegisterPluginTypes(factory);
}
