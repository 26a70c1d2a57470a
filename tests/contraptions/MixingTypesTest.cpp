/*
 * Checks the mixing and routing types as the program's type list registers them: mixers, busses,
 * the crossfader, matrices, gains and the inverter. The tests cover their makers, ports, property
 * ranges and initial text. They check that processing neither allocates nor turns silence into
 * sound, that NaN input and damaged property text leave finite output, and that a contraption's
 * document line reads back unchanged. MixingTypeRows builds the expected table afresh for each
 * test. Contraptions are made through the factory, their processors put into a ProcessorRig and
 * driven by calling Process directly. The fixture resets the factory before each test and deletes
 * every contraption still listed after it.
 */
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
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQPropertyUnits.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXIOContraptionPool.h"
#include "ProcessorRig.h"

namespace {

// What a type is expected to be: its maker's entries, its ports and its properties in table order.
struct TypeRow {
    std::string type;
    const char* category;
    int help;
    // Port counts of the contraption; stereo types take two inlets per channel.
    int inlets, outlets;
    struct Property {
        std::string name;
        // Compared by address with the units the property info reports, so it must be the same
        // shared instance.
        const DQPropertyUnits* units;
        double minimum, maximum;
        // Joined in table order into the text the table writes, as "{ a, b }".
        std::string initial;  // text of the initial value
    };
    std::vector<Property> properties;
};

// The first property of every mixer: gain from 0 to 1, starting at 0.
const TypeRow::Property MasterGain{"MasterGain", &DQGainUnitsInstance, 0.0, 1.0, "0"};

// For n channels this gives 1 + n properties, or 1 + 2n when panned: MixerProperties(2, true) is
// MasterGain, Gain_0, Pan_0, Gain_1, Pan_1, whose initial text "{ 0, 0, 0.5, 0, 0.5 }" the first
// test checks.
std::vector<TypeRow::Property> MixerProperties(int channels, bool panned)
{
    std::vector<TypeRow::Property> p{MasterGain};
    for (int k = 0; k < channels; ++k) {
        p.push_back({"Gain_" + std::to_string(k), &DQGainUnitsInstance, 0.0, 1.0, "0"});
        if (panned) p.push_back({"Pan_" + std::to_string(k), &DQPanningUnitsInstance, 0.0, 1.0, "0.5"});
    }
    return p;
}

std::vector<TypeRow::Property> MatrixProperties(int size)
{
    // FadeTime in milliseconds, 0 to 100000 and starting at 50, then size × size gates named
    // row_column from 1: a 4x4 matrix has 17 properties, FadeTime and Gate1_1 to Gate4_4.
    std::vector<TypeRow::Property> p{{"FadeTime", &DQTimeMillisecondsUnitsInstance, 0.0, 100000.0, "50"}};
    for (int i = 1; i <= size; ++i)
        for (int j = 1; j <= size; ++j)
            p.push_back(
                {"Gate" + std::to_string(i) + "_" + std::to_string(j), &DQAbstractUnitsInstance, 0.0, 1.0, "0"});
    return p;
}

// The mixing and routing types, in the order they register.
std::vector<TypeRow> MixingTypeRows()
{
    std::vector<TypeRow> rows;
    const int sizes[] = {2, 3, 4, 6, 8, 12};
    // Builds names such as "M2Mixer" or "S12Buss".
    const auto size = [](const char* family, int n, const char* kind) { return family + std::to_string(n) + kind; };
    for (int n : sizes) rows.push_back({size("M", n, "Mixer"), "Mixers", 1016, n, 1, MixerProperties(n, false)});
    // Stereo mixers and busses take 2n inlets for n channels and give two outlets; panned mixers
    // take n mono inlets and give two outlets.
    for (int n : sizes) rows.push_back({size("S", n, "Mixer"), "Mixers", 1014, 2 * n, 2, MixerProperties(n, false)});
    for (int n : sizes) rows.push_back({size("P", n, "Mixer"), "Mixers", 1015, n, 2, MixerProperties(n, true)});
    // Busses have no properties, so their table writes "{  }".
    for (int n : sizes) rows.push_back({size("M", n, "Buss"), "Busses", 1018, n, 1, {}});
    for (int n : sizes) rows.push_back({size("S", n, "Buss"), "Busses", 1019, 2 * n, 2, {}});
    // Four inlets and two outlets; its three gains may reach 1.5 and start at 1, not 0.
    rows.push_back({"Crossfader", "Mixers", 1017, 4, 2,
                    {{"MasterGain", &DQGainUnitsInstance, 0.0, 1.5, "1"},
                     {"TrimA", &DQGainUnitsInstance, 0.0, 1.5, "1"},
                     {"TrimB", &DQGainUnitsInstance, 0.0, 1.5, "1"},
                     {"Fade", &DQAbstractUnitsInstance, 0.0, 1.0, "0"}}});
    rows.push_back({"4x4Matrix", "Mixers", 1023, 4, 4, MatrixProperties(4)});
    rows.push_back({"8x8Matrix", "Mixers", 1023, 8, 8, MatrixProperties(8)});
    // One gain property, 0 to 4, shared by the gain types of 1, 2, 4 and 8 channels.
    const TypeRow::Property gain{"Gain", &DQGainUnitsInstance, 0.0, 4.0, "0"};
    rows.push_back({"MGain", "Mixers", 1029, 1, 1, {gain}});
    rows.push_back({"SGain", "Mixers", 1029, 2, 2, {gain}});
    rows.push_back({"QGain", "Mixers", 1029, 4, 4, {gain}});
    rows.push_back({"OGain", "Mixers", 1029, 8, 8, {gain}});
    // The rows end here in registration order, which the first test relies on when it reads
    // consecutive makers.
    rows.push_back({"Invert", "Mixers", 1028, 1, 1, {}});
    return rows;
}

// The program's type list, with every contraption made through it deleted at the end.
class MixingTypes : public testing::Test {
protected:
    void SetUp() override
    {
        // The factory is a singleton; deleting it first gives each test the program's type list
        // afresh.
        PXContraptionFactory::DeleteInstance();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }
    void TearDown() override
    {
        auto& f = PXContraptionFactory::Instance();
        while (f.GetContraptionCount() > 0) delete f.GetContraption(f.GetContraptionCount() - 1);
        // The port pool is a separate singleton, reset along with the factory.
        PXIOContraptionPool::DeleteInstance();
        PXContraptionFactory::DeleteInstance();
    }
    static std::unique_ptr<PXContraption> Make(const std::string& type)
    {
        // Null when the factory makes nothing of that type; the caller owns the result.
        return std::unique_ptr<PXContraption>(PXContraptionFactory::Instance().Create(type, nullptr));
    }
    // A contraption of `type` made through the type list, its processor in a rig; the contraption
    // goes first, taking its processor out of the rig's graph.
    struct Rigged {
        // Members are made in declaration order: rig, then c, then p. So p comes from c before the
        // body attaches it, and destruction runs the other way, so c goes before the rig's graph.
        explicit Rigged(const std::string& type) : c(Make(type)), p(c->GetSignalProcessor()) { rig.Attach(p); }
        ProcessorRig rig;
        std::unique_ptr<PXContraption> c;
        DQSignalProcessor* p;
    };
    static std::string TableText(DQSignalProcessor* p)
    {
        std::ostringstream text;
        p->GetPropertyTable()->Write(text);
        return text.str();
    }
    // Puts every property of `p` somewhere inside its range, away from its initial value.
    static void SetEverything(DQSignalProcessor* p, double fraction)
    {
        DQPropertyTable* t = p->GetPropertyTable();
        for (int i = 0; i < t->GetCount(); ++i) {
            const DQPropertyInfo* info = t->GetPropertyInfo(i);
            DQProperty* property = t->GetProperty(i);
            // Doubles go to minimum + fraction × range: 0.25 of a 0-to-4 gain is 1. Bools are
            // false at indices 0, 3, 6 and so on, true elsewhere. Properties of other kinds keep
            // their values.
            if (auto* d = dynamic_cast<DQDoubleProperty*>(property))
                d->Set(info->GetMinimum() + fraction * (info->GetMaximum() - info->GetMinimum()));
            else if (auto* b = dynamic_cast<DQBoolProperty*>(property))
                b->Set(i % 3 != 0);
        }
    }
    // Feeds every inlet of `p`, which belongs to `rig`, with its own test wave.
    static void FeedAll(ProcessorRig& rig, DQSignalProcessor* p)
    {
        // Each inlet gets the same wave shifted by 0.7 radians per inlet index, so no two inlets
        // carry the same block.
        for (int i = 0; i < p->InletCount(); ++i) FillTestWave(rig.Feed(i), 0.7f * static_cast<float>(i));
    }
    static bool AllFinite(DQSignalProcessor* p)
    {
        // False at the first NaN or infinity in any sample of any outlet.
        for (int j = 0; j < p->OutletCount(); ++j)
            for (uint32_t n = 0; n < DQBlockSize; ++n)
                if (!std::isfinite(p->OutletBuffer(j)[n])) return false;
        return true;
    }
};

TEST_F(MixingTypes, RegisterInTheirOrderWithTheirPortsAndProperties)
{
    auto& factory = PXContraptionFactory::Instance();
    const std::vector<TypeRow> rows = MixingTypeRows();
    PXContraptionMaker* first = factory.FindMaker(rows.front().type);
    ASSERT_NE(first, nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
        const TypeRow& row = rows[r];
        SCOPED_TRACE(row.type);
        // The rows must occupy consecutive maker indices from the first row's maker, so a type
        // that is missing or registered out of order fails here.
        PXContraptionMaker* maker = factory.GetMaker(first->GetIndex() + static_cast<int>(r));
        ASSERT_EQ(maker->GetTypeName(), row.type);
        EXPECT_STREQ(maker->GetCategory(), row.category);
        EXPECT_EQ(maker->GetHelpContext(), row.help);
        EXPECT_FALSE(maker->HasUniqueName());

        auto c = Make(row.type);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetName(), row.type + "_1");
        EXPECT_EQ(c->GetInletCount(), row.inlets);
        EXPECT_EQ(c->GetOutletCount(), row.outlets);
        DQSignalProcessor* p = c->GetSignalProcessor();
        DQPropertyTable* table = p->GetPropertyTable();
        ASSERT_EQ(table->GetCount(), static_cast<int>(row.properties.size()));
        EXPECT_EQ(table->GetPersistentCount(), table->GetCount());
        std::string text = "{ ";
        for (size_t i = 0; i < row.properties.size(); ++i) {
            const auto& expected = row.properties[i];
            const DQPropertyInfo* info = table->GetPropertyInfo(static_cast<int>(i));
            EXPECT_EQ(info->GetName(), expected.name);
            EXPECT_EQ(info->GetUnits(), expected.units) << expected.name;
            EXPECT_EQ(info->GetMinimum(), expected.minimum) << expected.name;
            EXPECT_EQ(info->GetMaximum(), expected.maximum) << expected.name;
            EXPECT_TRUE(info->IsPersistent());
            // A new processor has every property marked changed, so its first block takes all of
            // them.
            EXPECT_TRUE(table->GetProperty(static_cast<int>(i))->IsChanged()) << "taken in the first block";
            text += (i ? ", " : "") + expected.initial;
        }
        EXPECT_EQ(TableText(p), text + " }");
    }
    // A P2Mixer's values: master, then gain and pan of each channel.
    EXPECT_EQ(TableText(Make("P2Mixer")->GetSignalProcessor()), "{ 0, 0, 0.5, 0, 0.5 }");
    // A buss has no properties; its empty table writes the braces with two spaces between.
    EXPECT_EQ(TableText(Make("M3Buss")->GetSignalProcessor()), "{  }");
}

TEST_F(MixingTypes, ProcessWithoutAllocatingAndSilenceGivesSilence)
{
    for (const TypeRow& row : MixingTypeRows()) {
        SCOPED_TRACE(row.type);
        Rigged r(row.type);
        DQSignalProcessor* p = r.p;
        // Silent inlets and settings at 0.6 of their ranges for three blocks, so whatever the
        // first blocks set up happens before allocations are counted.
        for (int i = 0; i < p->InletCount(); ++i) r.rig.Feed(i, 0.0f);
        SetEverything(p, 0.6);
        for (int b = 0; b < 3; ++b) p->Process();

        const long before = AllocationCount();
        // Twenty blocks alternate every setting between 0.25 and 0.75 of its range and must
        // allocate nothing; every outlet must then be exactly zero.
        for (int b = 0; b < 20; ++b) {
            SetEverything(p, b % 2 ? 0.25 : 0.75);
            p->Process();
        }
        EXPECT_EQ(AllocationCount(), before);
        for (int j = 0; j < p->OutletCount(); ++j)
            for (uint32_t n = 0; n < DQBlockSize; ++n) ASSERT_EQ(p->OutletBuffer(j)[n], 0.0f) << "outlet " << j;

        // Then real input: five blocks of test waves, still without allocating.
        FeedAll(r.rig, p);
        const long fed = AllocationCount();
        for (int b = 0; b < 5; ++b) p->Process();
        EXPECT_EQ(AllocationCount(), fed);
    }
}

TEST_F(MixingTypes, NotANumberInDoesNotPersist)
{
    for (const TypeRow& row : MixingTypeRows()) {
        SCOPED_TRACE(row.type);
        Rigged r(row.type);
        SetEverything(r.p, 0.5);
        // Two blocks of NaN on every inlet, then a single block of test waves, after which every
        // outlet must be finite: no NaN may stay in any state carried between blocks.
        for (int i = 0; i < r.p->InletCount(); ++i) r.rig.Feed(i, std::numeric_limits<float>::quiet_NaN());
        r.p->Process();
        r.p->Process();
        FeedAll(r.rig, r.p);
        r.p->Process();
        EXPECT_TRUE(AllFinite(r.p));
    }
}

TEST_F(MixingTypes, DamagedPropertyTextLeavesFiniteOutput)
{
    // Seven damaged values: NaN, both infinities, magnitudes far past any range, and values just
    // outside the usual 0-to-1 ranges.
    const char* bad[] = {"nan", "inf", "-inf", "1e300", "-1e300", "-0.5", "7"};
    for (const TypeRow& row : MixingTypeRows()) {
        SCOPED_TRACE(row.type);
        // Variants 0 and 1 give the properties bad values starting at different places in the
        // list; with three properties, variant 1 writes "{ inf, -inf, 1e300 }". Variant 2 keeps
        // only the first half of the text, with no closing brace.
        for (int variant = 0; variant < 3; ++variant) {
            Rigged r(row.type);
            DQSignalProcessor* p = r.p;
            FeedAll(r.rig, p);
            std::string text = "{ ";
            for (size_t i = 0; i < row.properties.size(); ++i)
                text += (i ? ", " : "") + std::string(bad[(i + static_cast<size_t>(variant)) % std::size(bad)]);
            if (variant == 2) text = text.substr(0, text.size() / 2);  // cut off
            else text += " }";
            std::istringstream in(text);
            p->ReadProperties(in);
            // Every one of forty blocks with test waves on all inlets must stay finite, not just
            // the last.
            for (int b = 0; b < 40; ++b) {
                p->Process();
                ASSERT_TRUE(AllFinite(p)) << text << " block " << b;
            }
            // Good values afterwards are followed again.
            SetEverything(p, 0.5);
            // After valid values are set, forty more blocks must also end finite.
            for (int b = 0; b < 40; ++b) p->Process();
            EXPECT_TRUE(AllFinite(p));
        }
    }
}

TEST_F(MixingTypes, DocumentLineReadsBack)
{
    // Declared before the loop, so it outlives every contraption read into it.
    DQDynSigContext graph;
    for (const TypeRow& row : MixingTypeRows()) {
        SCOPED_TRACE(row.type);
        auto c = Make(row.type);
        SetEverything(c->GetSignalProcessor(), 0.3);
        // The 0.3 settings are stored as preset 4; then the settings move to 0.8 and a position is
        // set, so the line carries settings, a preset and a position that differ from the
        // defaults.
        c->StorePreset(4);
        SetEverything(c->GetSignalProcessor(), 0.8);
        c->SetPosition(12, 34);
        std::ostringstream line;
        c->Write(line);
        // The original is deleted before the line is read, so the read contraption is the only one
        // alive.
        c.reset();

        std::istringstream in(line.str());
        std::unique_ptr<PXContraption> d(PXContraptionFactory::Instance().ReadContraption(in, &graph));
        ASSERT_NE(d, nullptr);
        std::ostringstream again;
        d->Write(again);
        // The read contraption must write exactly the line it was read from.
        EXPECT_EQ(again.str(), line.str());
        // (A preset of a type without properties holds nothing and reads back as an empty slot.)
        EXPECT_EQ(d->IsPresetStored(4), !row.properties.empty());
    }
}

}  // namespace
