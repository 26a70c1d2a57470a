// The contraption contract over the program's type list: every registered type, by its type name.
// A type joins by being registered in PXContraptionTypes.cpp; where it differs from its category's
// default (a generator that makes sound from silence, an effect with a higher noise floor, a type
// that plays sound files) it also gets a line in ContraptionExpectations.cpp.
//
// Plug-in types are the host's code around a library that is not ours: the list is scanned as the
// program scans it at start-up (the fake plug-in library's copies and the system's plug-in
// folders), and the host is held to the contract through the fake library, whose own processing
// keeps every rule. Installed third-party plug-ins may allocate, make sound from silence or keep a
// tail as they like; their own tests cover how the host loads and plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ContraptionContract.h"
#include "ContraptionExpectations.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "VSTContraptionMaker.h"
#include "VSTTestSupport.h"

namespace {

// The fake plug-in library, under its own name, among the scanned plug-ins.
constexpr const char* kContractPlugin = "FakeVST";

std::vector<std::string> RegisteredTypeNames()
{
    vsttest::Plugins();
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    std::vector<std::string> names;
    auto& factory = PXContraptionFactory::Instance();
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(i);
        if (dynamic_cast<const VSTContraptionMaker*>(maker) && maker->GetTypeName() != std::string(kContractPlugin))
            continue;
        names.push_back(maker->GetTypeName());
    }
    PXContraptionFactory::DeleteInstance();
    return names;
}

// The type name as a test name: letters, digits and "_" only. (Two makers of one type name would
// give two tests of one name, which the test program refuses.)
std::string TestNameOf(const testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class ContraptionContractTest : public testing::TestWithParam<std::string> {
protected:
    ContraptionContract Contract()
    {
        const PXContraptionMaker* maker = PXContraptionFactory::Instance().FindMaker(GetParam());
        return ContraptionContract(GetParam(), maker ? ExpectationFor(*maker) : ContraptionExpectation{});
    }
    void ExpectNone(const ContractFindings& findings)
    {
        for (const ContractFinding& f : findings) ADD_FAILURE() << GetParam() << ", " << f;
    }

    ContractDocument document{PXRegisterContraptionTypes};
};

TEST_P(ContraptionContractTest, PlaysEveryInputWithoutAllocatingOrLastingNaN) { ExpectNone(Contract().CheckSignals()); }

TEST_P(ContraptionContractTest, SilenceInGivesSilenceOrItsNoiseFloorOut) { ExpectNone(Contract().CheckSilence()); }

TEST_P(ContraptionContractTest, DamagedPropertyTextLeavesItPlayingFiniteSound)
{
    ExpectNone(Contract().CheckDamagedText());
}

TEST_P(ContraptionContractTest, ItsDocumentLineReadsBackToTheSameText) { ExpectNone(Contract().CheckDocumentLine()); }

TEST_P(ContraptionContractTest, TwoExportsOfTheUnchangedDocumentAreTheSame)
{
    ExpectNone(Contract().CheckRepeatedExports());
}

// The plug-in host falls out of the contract silently if the scan stops finding the fake library.
TEST(ContraptionContractListTest, HoldsThePluginHost)
{
    const std::vector<std::string> names = RegisteredTypeNames();
    EXPECT_NE(std::find(names.begin(), names.end(), kContractPlugin), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "TestGen"), names.end());
}

INSTANTIATE_TEST_SUITE_P(Registered, ContraptionContractTest, testing::ValuesIn(RegisteredTypeNames()), TestNameOf);

}  // namespace
