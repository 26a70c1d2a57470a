// The contract's checks themselves: each finds the fault it exists for in a type made to have it,
// and a type that keeps every rule passes them all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "ContraptionContract.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQPropertyUnits.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXSampleSlot.h"

namespace {

// Passes its inlet to its outlet: keeps every rule.
struct Wire : DQSignalProcessor {
    Wire() : DQSignalProcessor(nullptr, 1, 1) {}
    void Process() noexcept override { OutletBuffer(0).Copy(InletSignal(0)); }
};

// Makes a work signal in every block.
struct Careless : Wire {
    void Process() noexcept override
    {
        const DQSignal work(InletSignal(0));
        OutletBuffer(0).Copy(work);
    }
};

// Loud input puts NaN into its state for good.
struct Fragile : Wire {
    void Process() noexcept override
    {
        for (uint32_t n = 0; n < DQBlockSize; ++n) {
            if (std::fabs(InletSignal(0)[n]) > 1.0e5f) state = std::numeric_limits<float>::quiet_NaN();
            OutletBuffer(0)[n] = InletSignal(0)[n] + state;
        }
    }
    float state = 0.0f;
};

// Gives out a small offset whatever comes in.
struct Hiss : Wire {
    void Process() noexcept override { OutletBuffer(0).Copy(InletSignal(0)).AddScalar(1.0e-3f); }
};

// Takes a gain and a divisor as they are stored: a zero divisor or an infinite gain read from text
// puts infinity or NaN into every block.
struct Divider : DQSignalProcessor {
    Divider() : DQSignalProcessor(nullptr, 1, 1) {}
    void Process() noexcept override
    {
        const float g = static_cast<float>(gain.Get() / divisor.Get());
        OutletBuffer(0).SetSignalTimesScalar(InletSignal(0), g);
    }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, gain, "Gain", &DQAbstractUnitsInstance, 0.0, 2.0, true);
            c.AddProperty(table, divisor, "Divisor", &DQAbstractUnitsInstance, 1.0, 10.0, true);
        });
    }
    DQDoubleProperty gain{1.0};
    DQDoubleProperty divisor{1.0};
    DQStaticPropertyTable table;
};

// Writes its gain doubled, so every reading doubles it again.
struct Forgetful : Divider {
    std::ostream& WriteProperties(std::ostream& out) override
    {
        return out << "{ " << 2.0 * gain.Get() << ", " << divisor.Get() << " }";
    }
};

// Makes a work signal in every block once its gain is turned beyond what moving every setting
// gives it (the middle of its range).
struct LoudCareless : Divider {
    void Process() noexcept override
    {
        if (gain.Get() <= 1.5) return Divider::Process();
        const DQSignal work(InletSignal(0));
        OutletBuffer(0).Copy(work);
    }
};

// Loads the sound file its "File" property names into memory (allocating) `delay` blocks after it
// takes the change; passes its inlet through.
template <int delay>
struct FileLoader : Wire {
    void Process() noexcept override
    {
        if (file.TakeChanged()) countdown = delay;
        if (countdown >= 0 && countdown-- == 0) {
            std::ifstream in(file.Get() ? file.Get() : "", std::ios::binary);
            auto loaded = std::make_unique<std::vector<char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
            largestLoad = std::max(largestLoad, loaded->size());
            bytes = std::move(loaded);
        }
        Wire::Process();
    }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, file, "File", &DQAbstractUnitsInstance, 0.0, 0.0, true);
        });
    }
    DQCStringProperty file{""};
    DQStaticPropertyTable table;
    int countdown = -1;                        // blocks to the load; -1: none pending
    std::unique_ptr<std::vector<char>> bytes;  // the file, in a new block at every load
    static inline size_t largestLoad = 0;      // bytes, over every loader of the type
};

// Has the sample loader read the sound file its "File" property names; passes its inlet through.
struct SlotLoader : Wire {
    void Process() noexcept override
    {
        if (file.TakeChanged()) sample.Request(file.Get());
        sample.TakeLoaded();
        largestSample = std::max(largestSample, sample.FrameCount());
        Wire::Process();
    }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, file, "File", &DQAbstractUnitsInstance, 0.0, 0.0, true);
        });
    }
    DQCStringProperty file{""};
    DQStaticPropertyTable table;
    PXSampleSlot sample;
    static inline uint32_t largestSample = 0;  // frames, over every loader of the type
};

PXFormlessContraptionMakerTemplate<Wire> wireMaker("Wire", "Mixers", 0);
PXFormlessContraptionMakerTemplate<Careless> carelessMaker("Careless", "Mixers", 0);
PXFormlessContraptionMakerTemplate<Fragile> fragileMaker("Fragile", "Effects", 0);
PXFormlessContraptionMakerTemplate<Hiss> hissMaker("Hiss", "Mixers", 0);
PXFormlessContraptionMakerTemplate<Divider> dividerMaker("Divider", "Mixers", 0);
PXFormlessContraptionMakerTemplate<Forgetful> forgetfulMaker("Forgetful", "Mixers", 0);
PXFormlessContraptionMakerTemplate<LoudCareless> loudCarelessMaker("LoudCareless", "Mixers", 0);
PXFormlessContraptionMakerTemplate<FileLoader<0>> loaderMaker("Loader", "Signal Generators", 0);
PXFormlessContraptionMakerTemplate<FileLoader<1>> lateLoaderMaker("LateLoader", "Signal Generators", 0);
PXFormlessContraptionMakerTemplate<SlotLoader> slotLoaderMaker("SlotLoader", "Signal Generators", 0);

void FaultyTypes(PXContraptionFactory& f)
{
    for (PXContraptionMaker* m :
         std::initializer_list<PXContraptionMaker*>{&wireMaker, &carelessMaker, &fragileMaker, &hissMaker,
                                                    &dividerMaker, &forgetfulMaker, &loudCarelessMaker, &loaderMaker,
                                                    &lateLoaderMaker, &slotLoaderMaker})
        f.RegisterMaker(m);
}

using testing::Contains;
using testing::Field;
using testing::IsEmpty;
using testing::Not;

auto Finds(ContractFinding::Kind kind) { return Contains(Field(&ContractFinding::kind, kind)); }

class ContractChecks : public testing::Test {
protected:
    static ContraptionContract Contract(const char* type, ContraptionExpectation e = {}) { return {type, e}; }

    ContractDocument document{FaultyTypes};
};

TEST_F(ContractChecks, ATypeThatKeepsEveryRulePassesThemAll)
{
    for (const char* type : {"Wire", "Divider"}) {
        EXPECT_THAT(Contract(type).CheckSignals(), IsEmpty()) << type;
        EXPECT_THAT(Contract(type).CheckSilence(), IsEmpty()) << type;
        EXPECT_THAT(Contract(type).CheckDocumentLine(), IsEmpty()) << type;
    }
    EXPECT_THAT(Contract("Wire").CheckDamagedText(), IsEmpty());
}

TEST_F(ContractChecks, AnAlignedSignalMadeWhileProcessingIsAnAllocation)
{
    EXPECT_THAT(Contract("Careless").CheckSignals(), Finds(ContractFinding::Allocation));
}

TEST_F(ContractChecks, NaNThatOutlastsItsInputIsFound)
{
    const ContractFindings findings = Contract("Fragile", {.silenceFloor = kEffectNoiseFloor}).CheckSignals();
    EXPECT_THAT(findings, Finds(ContractFinding::LastingNonFinite));
    EXPECT_THAT(findings, Not(Finds(ContractFinding::Allocation)));
}

TEST_F(ContractChecks, SoundFromSilenceIsFoundAboveTheTypesFloorOnly)
{
    EXPECT_THAT(Contract("Hiss").CheckSilence(), Finds(ContractFinding::SoundFromSilence));
    EXPECT_THAT(Contract("Hiss", {.silenceFloor = kEffectNoiseFloor}).CheckSilence(),
                Finds(ContractFinding::SoundFromSilence));
    EXPECT_THAT(Contract("Hiss", {.silenceFloor = 2.0e-3f}).CheckSilence(), IsEmpty());
    EXPECT_THAT(Contract("Hiss", {.silenceFloor = kMakesSound}).CheckSilence(), IsEmpty());
}

TEST_F(ContractChecks, AValueTakenUnclampedFromDamagedTextIsFound)
{
    const ContractFindings findings = Contract("Divider").CheckDamagedText();
    EXPECT_THAT(findings, Finds(ContractFinding::NonFiniteAfterDamagedText));
    EXPECT_THAT(findings, Not(Finds(ContractFinding::Allocation)));
}

TEST_F(ContractChecks, ALineThatReadsBackOtherwiseIsFound)
{
    EXPECT_THAT(Contract("Forgetful").CheckDocumentLine(), Finds(ContractFinding::LineChanged));
}

// A type's playing settings put it where its fault shows; a playing setting it does not have is
// a setup fault of the expectation.
TEST_F(ContractChecks, PlayingSettingsReachWhatTheDefaultAndMovedSettingsDoNot)
{
    EXPECT_THAT(Contract("LoudCareless").CheckSignals(), IsEmpty());
    EXPECT_THAT(Contract("LoudCareless", {.playing = {{"Gain", "2"}}}).CheckSignals(),
                Finds(ContractFinding::Allocation));
    EXPECT_THAT(Contract("LoudCareless", {.playing = {{"Loudness", "2"}}}).CheckSignals(),
                Finds(ContractFinding::Setup));
}

// No block is exempt: a type that reads its sound file inside a block is found, whichever block it
// is and whether or not its expectation names the property; a type that has the sample loader read
// it keeps the rule and gets the file's sample.
TEST_F(ContractChecks, ATypeThatReadsASoundFileInItsBlockIsFound)
{
    EXPECT_THAT(Contract("Loader", {.soundFileProperties = {"File"}}).CheckSignals(),
                Finds(ContractFinding::Allocation));
    EXPECT_GT(FileLoader<0>::largestLoad, 44u) << "the contract loaded a real file";
    EXPECT_THAT(Contract("Loader").CheckSignals(), Finds(ContractFinding::Allocation));
    EXPECT_THAT(Contract("LateLoader", {.soundFileProperties = {"File"}}).CheckSignals(),
                Finds(ContractFinding::Allocation));
    EXPECT_THAT(Contract("SlotLoader", {.soundFileProperties = {"File"}}).CheckSignals(), IsEmpty());
    EXPECT_EQ(SlotLoader::largestSample, 44100u) << "the contract's file reached the type";
    EXPECT_THAT(Contract("Loader", {.soundFileProperties = {"NoSuchProperty"}}).CheckSignals(),
                Finds(ContractFinding::Setup));
}

}  // namespace
