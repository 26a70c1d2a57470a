/*
 * Checks that the program's type list registers its first types in a fixed order, the test
 * generator, sound in and out, then seven aux outputs and seven aux inputs, with their categories,
 * help contexts and unique-name flags. It also checks that an aux output contraption holds its
 * pooled output, so that a second one of the same number cannot be made until the first is
 * deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXIOContraptionPool.h"

namespace {

TEST(ContraptionTypesTest, TypesRegisterInTheirOrder)
{
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    auto& factory = PXContraptionFactory::Instance();
    std::vector<std::string> expected = {"TestGen", "SoundIn", "SoundOut"};
    // AuxOut1 to AuxOut7 sit at indices 3 to 9, then AuxIn1 to AuxIn7 at 10 to 16: 17 names in
    // all, and the list may hold more types after them.
    for (int c = 1; c <= 7; ++c) expected.push_back("AuxOut" + std::to_string(c));
    for (int c = 1; c <= 7; ++c) expected.push_back("AuxIn" + std::to_string(c));
    ASSERT_GE(factory.GetMakerCount(), static_cast<int>(expected.size()));
    EXPECT_STREQ(factory.GetMaker(0)->GetCategory(), "Signal Generators");
    EXPECT_FALSE(factory.GetMaker(0)->HasUniqueName());
    EXPECT_EQ(factory.GetMaker(0)->GetHelpContext(), 1002);
    for (size_t i = 0; i < expected.size(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(static_cast<int>(i));
        EXPECT_EQ(maker->GetTypeName(), expected[i]);
        EXPECT_EQ(maker->GetIndex(), static_cast<int>(i));
        if (i == 0) continue;
        EXPECT_STREQ(maker->GetCategory(), "Input / Output");
        EXPECT_TRUE(maker->HasUniqueName());
        // Index 1 (SoundIn) has 1000, index 2 (SoundOut) 1001, and every aux port 1024.
        const int help = i == 1 ? 1000 : i == 2 ? 1001 : 1024;
        EXPECT_EQ(maker->GetHelpContext(), help) << expected[i];
    }

    // A type list's maker makes its contraption over the pooled processor, and only one.
    PXContraption* c = factory.Create("AuxOut5", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(PXIOContraptionPool::Instance().IsOutputInUse(5));
    // Output 5 is still held by the first contraption, so the factory makes nothing and returns
    // null.
    EXPECT_EQ(factory.Create("AuxOut5", nullptr), nullptr);
    delete c;
    EXPECT_FALSE(PXIOContraptionPool::Instance().IsOutputInUse(5));
    // The pool is a singleton apart from the factory, so it is deleted here as well.
    PXIOContraptionPool::DeleteInstance();
    PXContraptionFactory::DeleteInstance();
}

}  // namespace
