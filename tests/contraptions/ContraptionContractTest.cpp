// The contraption contract over the program's type list: every registered type, by its type name.
// A type joins by being registered in PXContraptionTypes.cpp; where it differs from its category's
// default (a generator that makes sound from silence, an effect with a higher noise floor, a type
// that loads sound files on the audio thread) it also gets a line in ContraptionExpectations.cpp.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ContraptionContract.h"
#include "ContraptionExpectations.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"

namespace {

std::vector<std::string> RegisteredTypeNames()
{
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    std::vector<std::string> names;
    auto& factory = PXContraptionFactory::Instance();
    for (int i = 0; i < factory.GetMakerCount(); ++i) names.push_back(factory.GetMaker(i)->GetTypeName());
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

INSTANTIATE_TEST_SUITE_P(Registered, ContraptionContractTest, testing::ValuesIn(RegisteredTypeNames()), TestNameOf);

}  // namespace
