/*
 * Checks three generator types from the program's type list: Drums, Bassline and 10Duzuzadiz. The
 * first test checks that they register in this order as signal generators that open a window, and
 * checks their help contexts, port counts and property names in table order. The second checks
 * that the text each property table writes at its defaults is the expected text, and that reading
 * it back leaves the written text unchanged. Each test starts from a freshly set type list and
 * deletes the factory afterwards.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DQProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"

namespace {

// One generator as expected: type name, help context, inlet count and property names.
struct Expected {
    const char* type;
    int help;
    int inlets;
    std::vector<std::string> properties;  // in table order
};

// Listed in registration order; the test checks only that their indices rise, so other types may
// sit between them.
const Expected kGenerators[] = {
    {"Drums", 1004, 0,
     {"Volume", "Mute", "Gate0And1", "File_0", "File_1", "File_2", "File_3", "File_4", "Volume_0", "Volume_1",
      "Volume_2", "Volume_3", "Volume_4", "Gates_0", "Gates_1", "Gates_2", "Gates_3", "Gates_4", "Mutes_0",
      "Mutes_1", "Mutes_2", "Mutes_3", "Mutes_4"}},
    {"Bassline", 1006, 1,
     {"Volume", "Mute", "Waveform", "CutoffFreq", "Resonance", "EnvMod", "Decay", "Accent", "Overdrive", "LFORate",
      "LFODepth", "Gates", "Accents", "Ties", "Notes_0", "Notes_1"}},
    {"10Duzuzadiz", 1005, 0,
     {"Frequency", "Gain", "Amp_0", "Amp_1", "Amp_2", "Amp_3", "Amp_4", "Amp_5", "Amp_6", "Amp_7", "Amp_8",
      "Amp_9"}},
};

class GeneratorTypesTest : public testing::Test {
protected:
    // The factory is a singleton, so each test deletes what an earlier test left and sets the list
    // again before Instance builds it.
    GeneratorTypesTest()
    {
        PXContraptionFactory::DeleteInstance();
        PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    }
    ~GeneratorTypesTest() override { PXContraptionFactory::DeleteInstance(); }
};

TEST_F(GeneratorTypesTest, RegisteredInOrderAsSignalGeneratorsWithTheirPropertiesAndPorts)
{
    auto& factory = PXContraptionFactory::Instance();
    // Starts at -1 so that the first type's index, 0 or more, passes the rising check.
    int previous = -1;
    for (const Expected& e : kGenerators) {
        const PXContraptionMaker* maker = factory.FindMaker(e.type);
        ASSERT_NE(maker, nullptr) << e.type;
        EXPECT_GT(maker->GetIndex(), previous) << e.type;
        previous = maker->GetIndex();
        EXPECT_STREQ(maker->GetCategory(), "Signal Generators");
        EXPECT_EQ(maker->GetHelpContext(), e.help);
        EXPECT_FALSE(maker->HasUniqueName());
        EXPECT_TRUE(maker->HasForm()) << e.type << " opens its window";

        PXContraption* c = factory.Create(e.type, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetInletCount(), e.inlets) << e.type;
        EXPECT_EQ(c->GetOutletCount(), 1) << e.type;
        DQPropertyTable* table = c->GetSignalProcessor()->GetPropertyTable();
        ASSERT_EQ(table->GetCount(), static_cast<int>(e.properties.size())) << e.type;
        // Every property is persistent, so all of them go into the written table.
        EXPECT_EQ(table->GetPersistentCount(), table->GetCount());
        for (int i = 0; i < table->GetCount(); ++i) {
            EXPECT_EQ(table->GetPropertyInfo(i)->GetName(), e.properties[static_cast<size_t>(i)]) << e.type;
            EXPECT_TRUE(table->GetProperty(i)->IsChanged()) << e.type << " " << i;  // a new processor takes all
        }
        delete c;
    }
}

TEST_F(GeneratorTypesTest, DefaultPropertyTextsReadBackUnchanged)
{
    // The five empty strings are Drums' sound files; Bassline's two note rows are written as eight
    // space-separated values each, with a trailing space before the comma and before the closing
    // brace.
    const std::pair<const char*, const char*> defaults[] = {
        {"Drums", "{ 0, 0, 0, \"\", \"\", \"\", \"\", \"\", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }"},
        {"Bassline", "{ 0, 0, 0, 0.5, 0, 0.5, 0.5, 0, 0, 0, 0, 65535, 0, 0, "
                     "36 36 36 36 36 36 36 36 , 36 36 36 36 36 36 36 36  }"},
        {"10Duzuzadiz", "{ 100, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }"},
    };
    for (auto [type, text] : defaults) {
        PXContraption* c = PXContraptionFactory::Instance().Create(type, nullptr);
        ASSERT_NE(c, nullptr);
        std::ostringstream written;
        c->GetSignalProcessor()->GetPropertyTable()->Write(written);
        // The exact text at defaults is checked before the round trip, so a change in written
        // format fails here even if it reads back.
        EXPECT_EQ(written.str(), text) << type;
        std::istringstream in(written.str());
        // Reading the written text and writing again must give the same text, so reading changes
        // no value.
        c->GetSignalProcessor()->GetPropertyTable()->Read(in);
        std::ostringstream again;
        c->GetSignalProcessor()->GetPropertyTable()->Write(again);
        EXPECT_EQ(again.str(), written.str()) << type;
        delete c;
    }
}

}  // namespace
