#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "DQBoolProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQRangeProperty.h"
#include "EffectRig.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "EffectSignals.h"

namespace {

using namespace measures;

struct EffectType {
    const char* name;
    const char* category;
    int helpContext;
    int inlets, outlets;
    std::vector<std::string> properties;  // in table order
    bool noiseFloor;                      // silence in gives the noise floor rather than zeros
};

const std::vector<std::string> kEqualiserProperties = {
    "HSCutoffFrequency",  "HSGain",       "BP1CenterFrequency", "BP1Bandwidth",      "BP1Gain",
    "BP2CenterFrequency", "BP2Bandwidth", "BP2Gain",            "LSCutoffFrequency", "LSGain"};

// The effects and filters in the order they join the type list.
const std::vector<EffectType>& EffectTypes()
{
    static const std::vector<EffectType> types = {
        {"VizodEruzir", "Effects", 1009, 1, 2, {"ReverbTime", "WetDryMix"}, true},
        {"Flanger", "Effects", 1010, 1, 1, {"FrequencyRange", "Rate", "Feedback", "WetDryMix"}, true},
        {"Phaser", "Effects", 1022, 1, 1, {"FrequencyRange", "Rate", "Feedback", "Depth"}, true},
        {"5Zerad", "Filters", 1012, 1, 1,
         {"InputGain", "Frequency_0", "Frequency_1", "Frequency_2", "Frequency_3", "Frequency_4", "ReverbTime_0",
          "ReverbTime_1", "ReverbTime_2", "ReverbTime_3", "ReverbTime_4", "Gain_0", "Gain_1", "Gain_2", "Gain_3",
          "Gain_4"},
         true},
        {"RingAM", "Effects", 1007, 2, 1, {"Frequency", "AM"}, true},
        {"SDelay", "Effects", 1008, 2, 2, {"DelayUnits", "LeftDelay", "RightDelay", "Feedback", "WetDryMix"}, true},
        {"DediDiravo", "Effects", 1026, 1, 1, {"InputGain", "BitDepth", "Decimation"}, false},
        {"MParaEQ", "Filters", 1013, 1, 1, kEqualiserProperties, true},
        {"SParaEQ", "Filters", 1013, 2, 2, kEqualiserProperties, true},
    };
    return types;
}

// One contraption of each type, made through the type list, its processor played in a rig.
class EffectTypesTest : public testing::TestWithParam<EffectType> {
protected:
    static void SetUpTestSuite()
    {
        PXContraptionFactory::DeleteInstance();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }
    static void TearDownTestSuite() { PXContraptionFactory::DeleteInstance(); }

    std::unique_ptr<PXContraption> Make() { return std::unique_ptr<PXContraption>(PXContraptionFactory::Instance().Create(GetParam().name, nullptr)); }

    // A block of `value` on every inlet, then silence.
    std::vector<Signal> Inputs(float value, size_t frames) const
    {
        Signal x(frames, 0.0f);
        for (size_t i = 0; i < DQBlockSize; ++i) x[i] = value * std::sin(0.05f * static_cast<float>(i));
        return std::vector<Signal>(static_cast<size_t>(GetParam().inlets), x);
    }

    FixedNoiseSeed seed;
};

TEST_P(EffectTypesTest, RegisteredWithItsPipeAndProperties)
{
    const EffectType& type = GetParam();
    auto c = Make();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetMaker()->GetCategory(), type.category);
    EXPECT_EQ(c->GetMaker()->GetHelpContext(), type.helpContext);
    EXPECT_EQ(c->GetName(), std::string(type.name) + "_1");
    EXPECT_EQ(c->GetInletCount(), type.inlets);
    EXPECT_EQ(c->GetOutletCount(), type.outlets);
    DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
    ASSERT_EQ(table->GetCount(), static_cast<int>(type.properties.size()));
    EXPECT_EQ(table->GetPersistentCount(), table->GetCount());
    for (int i = 0; i < table->GetCount(); ++i) EXPECT_EQ(table->GetPropertyInfo(i)->GetName(), type.properties[i]);
}

TEST_P(EffectTypesTest, SilenceGivesSilenceOrTheNoiseFloor)
{
    auto c = Make();
    EffectRig rig(c->GetSignalProcessor(), false);
    for (bool connected : {false, true}) {
        if (connected) rig.FeedAll();
        const auto out = rig.RunSilence(static_cast<size_t>(DQSampleRate));
        for (const Signal& o : out) {
            ASSERT_TRUE(AllFinite(o));
            const double peak = Peak(o, 0, o.size());
            EXPECT_LT(peak, 1e-5) << connected;
            if (!GetParam().noiseFloor) {
                EXPECT_EQ(peak, 0.0);
            }
        }
    }
}

TEST_P(EffectTypesTest, ProcessAllocatesNothing)
{
    auto c = Make();
    EffectRig rig(c->GetSignalProcessor(), false);
    rig.FeedAll();
    rig.Run(Inputs(0.5f, DQBlockSize), DQBlockSize);
    const long before = AllocationCount();
    rig.ProcessBlocks(64);
    EXPECT_EQ(AllocationCount(), before);
}

// One NaN or infinite input sample spoils at most the rest of its block and the block after it
// (a whole-block filter stage may pass it on once); every later block is finite. A very loud
// block stays finite too.
TEST_P(EffectTypesTest, NonFiniteInputDoesNotPersist)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        auto c = Make();
        EffectRig rig(c->GetSignalProcessor(), false);
        rig.FeedAll();
        rig.Run(Inputs(0.5f, DQBlockSize * 8), DQBlockSize * 8);
        auto inputs = Inputs(0.5f, DQBlockSize * 400);
        for (Signal& x : inputs) x[17] = bad;
        const auto out = rig.Run(inputs, inputs[0].size());
        for (const Signal& o : out) {
            const Signal later(o.begin() + 2 * DQBlockSize, o.end());
            EXPECT_TRUE(AllFinite(later)) << bad;
        }
        // The effect still works afterwards.
        const auto again = rig.Run(Inputs(0.5f, DQBlockSize * 4), DQBlockSize * 4);
        EXPECT_TRUE(AllFinite(again[0])) << bad;
    }
    auto c = Make();
    EffectRig rig(c->GetSignalProcessor(), false);
    rig.FeedAll();
    const auto loud = rig.Run(Inputs(1e6f, DQBlockSize * 200), DQBlockSize * 200);
    for (const Signal& o : loud) EXPECT_TRUE(AllFinite(o));
}

// Values a damaged document can hold (NaN, infinities, huge and zero values) in every property
// at once: the effect plays finite output from its first block and keeps the stored values.
TEST_P(EffectTypesTest, DamagedPropertyValuesPlayFinite)
{
    const double doubles[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 0.0, -1.0};
    const int32_t integers[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0, -1, 2};
    for (size_t k = 0; k < std::size(doubles); ++k) {
        auto c = Make();
        DQSignalProcessor* p = c->GetSignalProcessor();
        DQPropertyTable* table = p->GetPropertyTable();
        for (int i = 0; i < table->GetCount(); ++i) {
            DQProperty* property = table->GetProperty(i);
            if (auto* d = dynamic_cast<DQDoubleProperty*>(property)) d->Set(doubles[k]);
            if (auto* n = dynamic_cast<DQIntProperty*>(property)) n->Set(integers[k % std::size(integers)]);
            if (auto* r = dynamic_cast<DQRangeProperty*>(property))
                r->Set(DQRange{static_cast<float>(doubles[k]), static_cast<float>(doubles[(k + 1) % std::size(doubles)])});
            if (auto* b = dynamic_cast<DQBoolProperty*>(property)) b->Set(k % 2 == 1);
        }
        EffectRig rig(p, false);
        rig.FeedAll();
        const auto out = rig.Run(Inputs(0.5f, DQBlockSize * 200), DQBlockSize * 200);
        for (const Signal& o : out) EXPECT_TRUE(AllFinite(o)) << doubles[k];
        std::ostringstream text;
        p->WriteProperties(text);
        auto copy = Make();
        std::istringstream in(text.str());
        copy->GetSignalProcessor()->ReadProperties(in);
        std::ostringstream again;
        copy->GetSignalProcessor()->WriteProperties(again);
        EXPECT_EQ(again.str(), text.str());
    }
}

// The property values survive the document's text: written, read into a new contraption of the
// type, written again, the text is the same.
TEST_P(EffectTypesTest, PropertyTextRoundTrip)
{
    auto c = Make();
    std::ostringstream text;
    c->GetSignalProcessor()->WriteProperties(text);
    EXPECT_EQ(text.str().substr(0, 2), "{ ");
    auto copy = Make();
    std::istringstream in(text.str());
    copy->GetSignalProcessor()->ReadProperties(in);
    EXPECT_FALSE(in.fail());
    std::ostringstream again;
    copy->GetSignalProcessor()->WriteProperties(again);
    EXPECT_EQ(again.str(), text.str());
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectTypesTest, testing::ValuesIn(EffectTypes()),
                         [](const testing::TestParamInfo<EffectType>& info) {
                             std::string name = info.param.name;
                             return std::isdigit(static_cast<unsigned char>(name[0])) ? "Type" + name : name;
                         });

// The types join the list after the audio devices' types, in this order, each with its window.
TEST(EffectTypeListTest, EffectsAndFiltersFollowTheDeviceTypesInOrder)
{
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    auto& factory = PXContraptionFactory::Instance();
    int index = -1;
    for (int i = 0; i < factory.GetMakerCount(); ++i)
        if (std::string(factory.GetMaker(i)->GetTypeName()) == "AuxIn7") index = i;
    ASSERT_GE(index, 0);
    // Other types may stand between the devices and the effects; the effects keep their order.
    int previous = index;
    for (const EffectType& type : EffectTypes()) {
        int found = -1;
        for (int i = 0; i < factory.GetMakerCount(); ++i)
            if (std::string(factory.GetMaker(i)->GetTypeName()) == type.name) found = i;
        ASSERT_GT(found, previous) << type.name;
        EXPECT_TRUE(factory.GetMaker(found)->HasForm()) << type.name;
        previous = found;
    }
    PXContraptionFactory::DeleteInstance();
}

// The text of a flanger at its defaults: the range as two numbers, then the other values.
TEST(EffectTypeListTest, FlangerDefaultsText)
{
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    std::unique_ptr<PXContraption> c(PXContraptionFactory::Instance().Create("Flanger", nullptr));
    std::ostringstream text;
    c->GetSignalProcessor()->WriteProperties(text);
    EXPECT_EQ(text.str(), "{ 440 1600, 1, 0.9, 0.7 }");
    c.reset();
    PXContraptionFactory::DeleteInstance();
}

}  // namespace
