#include "PXContraptionTypes.h"

#include <initializer_list>

#include "PXAdditive10.h"
#include "PXBassline.h"
#include "PXBussMaker.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXCrossfader.h"
#include "PXDrums.h"
#include "PXGain.h"
#include "PXIOContraptions.h"
#include "PXInvert.h"
#include "PXMonoBuss.h"
#include "PXMonoMixer.h"
#include "PXPanPotMixer.h"
#include "PXRoutingMatrix.h"
#include "PXStereoBuss.h"
#include "PXStereoMixer.h"
#include "PXTestSignalGenerator.h"
#include "TSoundInForm.h"
#include "TSoundOutForm.h"
#include "TTestGenForm.h"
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

// Mixing and routing (the mixers, the crossfader, the matrices and the gains get their windows later).
PXFormlessContraptionMakerTemplate<PXM2Mixer> m2MixerMaker("M2Mixer", "Mixers", 1016);
PXFormlessContraptionMakerTemplate<PXM3Mixer> m3MixerMaker("M3Mixer", "Mixers", 1016);
PXFormlessContraptionMakerTemplate<PXM4Mixer> m4MixerMaker("M4Mixer", "Mixers", 1016);
PXFormlessContraptionMakerTemplate<PXM6Mixer> m6MixerMaker("M6Mixer", "Mixers", 1016);
PXFormlessContraptionMakerTemplate<PXM8Mixer> m8MixerMaker("M8Mixer", "Mixers", 1016);
PXFormlessContraptionMakerTemplate<PXM12Mixer> m12MixerMaker("M12Mixer", "Mixers", 1016);
PXFormlessContraptionMakerTemplate<PXS2Mixer> s2MixerMaker("S2Mixer", "Mixers", 1014);
PXFormlessContraptionMakerTemplate<PXS3Mixer> s3MixerMaker("S3Mixer", "Mixers", 1014);
PXFormlessContraptionMakerTemplate<PXS4Mixer> s4MixerMaker("S4Mixer", "Mixers", 1014);
PXFormlessContraptionMakerTemplate<PXS6Mixer> s6MixerMaker("S6Mixer", "Mixers", 1014);
PXFormlessContraptionMakerTemplate<PXS8Mixer> s8MixerMaker("S8Mixer", "Mixers", 1014);
PXFormlessContraptionMakerTemplate<PXS12Mixer> s12MixerMaker("S12Mixer", "Mixers", 1014);
PXFormlessContraptionMakerTemplate<PXP2Mixer> p2MixerMaker("P2Mixer", "Mixers", 1015);
PXFormlessContraptionMakerTemplate<PXP3Mixer> p3MixerMaker("P3Mixer", "Mixers", 1015);
PXFormlessContraptionMakerTemplate<PXP4Mixer> p4MixerMaker("P4Mixer", "Mixers", 1015);
PXFormlessContraptionMakerTemplate<PXP6Mixer> p6MixerMaker("P6Mixer", "Mixers", 1015);
PXFormlessContraptionMakerTemplate<PXP8Mixer> p8MixerMaker("P8Mixer", "Mixers", 1015);
PXFormlessContraptionMakerTemplate<PXP12Mixer> p12MixerMaker("P12Mixer", "Mixers", 1015);
PXBussMaker<PXMonoBuss> monoBussMakers[] = {{"M2Buss", 1018, 2}, {"M3Buss", 1018, 3}, {"M4Buss", 1018, 4},
                                            {"M6Buss", 1018, 6}, {"M8Buss", 1018, 8}, {"M12Buss", 1018, 12}};
PXBussMaker<PXStereoBuss> stereoBussMakers[] = {{"S2Buss", 1019, 4},  {"S3Buss", 1019, 6},  {"S4Buss", 1019, 8},
                                                {"S6Buss", 1019, 12}, {"S8Buss", 1019, 16}, {"S12Buss", 1019, 24}};
PXFormlessContraptionMakerTemplate<PXCrossfader> crossfaderMaker("Crossfader", "Mixers", 1017);
PXFormlessContraptionMakerTemplate<PX4x4Matrix> matrix4x4Maker("4x4Matrix", "Mixers", 1023);
PXFormlessContraptionMakerTemplate<PX8x8Matrix> matrix8x8Maker("8x8Matrix", "Mixers", 1023);
PXFormlessContraptionMakerTemplate<PXMGain> mGainMaker("MGain", "Mixers", 1029);
PXFormlessContraptionMakerTemplate<PXSGain> sGainMaker("SGain", "Mixers", 1029);
PXFormlessContraptionMakerTemplate<PXQGain> qGainMaker("QGain", "Mixers", 1029);
PXFormlessContraptionMakerTemplate<PXOGain> oGainMaker("OGain", "Mixers", 1029);
PXFormlessContraptionMakerTemplate<PXInvert> invertMaker("Invert", "Mixers", 1028);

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

    // Mixing and routing.
    for (PXContraptionMaker* maker : std::initializer_list<PXContraptionMaker*>{
             &m2MixerMaker, &m3MixerMaker, &m4MixerMaker, &m6MixerMaker, &m8MixerMaker, &m12MixerMaker,
             &s2MixerMaker, &s3MixerMaker, &s4MixerMaker, &s6MixerMaker, &s8MixerMaker, &s12MixerMaker,
             &p2MixerMaker, &p3MixerMaker, &p4MixerMaker, &p6MixerMaker, &p8MixerMaker, &p12MixerMaker})
        factory.RegisterMaker(maker);
    for (auto& maker : monoBussMakers) factory.RegisterMaker(&maker);
    for (auto& maker : stereoBussMakers) factory.RegisterMaker(&maker);
    for (PXContraptionMaker* maker : std::initializer_list<PXContraptionMaker*>{
             &crossfaderMaker, &matrix4x4Maker, &matrix8x8Maker, &mGainMaker, &sGainMaker, &qGainMaker,
             &oGainMaker, &invertMaker})
        factory.RegisterMaker(maker);

    // The plug-ins the start-up scan found, after every built-in type.
    VSTRegisterPluginTypes(factory);
}
