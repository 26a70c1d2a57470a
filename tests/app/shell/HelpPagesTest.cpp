// The help pages installed beside the program: every built-in contraption type with a help topic has
// its page, and the contents link every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
#include "PXHelpFile.h"
#include "TExportAsWaveForm.h"
#include "VSTContraptionMaker.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpPagesTest, EveryBuiltInTypeWithATopicHasAnInstalledPageListedInTheContents)
{
    const std::string folder = TESSIVOX_HELP_DIR;
    const std::string contents = ReadFile(folder + "/index.html");
    ASSERT_FALSE(contents.empty()) << "no contents page in " << folder;

    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    auto& factory = PXContraptionFactory::Instance();
    std::set<int> contexts;
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(i);
        // Plug-in types share one topic of their own, and the beta types (topic 0) have no page.
        if (dynamic_cast<const VSTContraptionMaker*>(maker) || maker->GetHelpContext() == 0) continue;
        const std::string page = std::to_string(maker->GetHelpContext()) + ".html";
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + page))
            << maker->GetTypeName() << " has no help page " << page;
        contexts.insert(maker->GetHelpContext());
    }
    PXContraptionFactory::DeleteInstance();
    EXPECT_GE(contexts.size(), 17u);  // the device channels, generators, mixers, busses, matrices, gains

    // Every page, topic or not, is reachable from the contents, and links back to it.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".html" || name == "index.html") continue;
        EXPECT_NE(contents.find("href=\"" + name + "\""), std::string::npos) << name << " is not in the contents";
        EXPECT_NE(ReadFile(entry.path().string()).find("href=\"index.html\""), std::string::npos)
            << name << " does not link back to the contents";
    }
}

// Every topic the program can ask for opens a page that the contents list: each type's (the plug-in
// types' shared one included, whether or not plug-ins are installed), each dialog's. The beta types
// have no topic; their pages, named after the type, are in the contents all the same.
TEST(HelpPagesTest, EveryTopicTheProgramCanAskForHasAPageInTheContents)
{
    const std::string folder = TESSIVOX_HELP_DIR;
    const std::string contents = ReadFile(folder + "/index.html");
    ASSERT_FALSE(contents.empty()) << "no contents page in " << folder;
    const auto listed = [&](const std::string& page) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + page)) << page << " is not installed";
        EXPECT_NE(contents.find("href=\"" + page + "\""), std::string::npos) << page << " is not in the contents";
    };

    std::set<int> topics = {kHelpIntroduction, kHelpModulation, kHelpSettings, TExportAsWaveForm::kHelpContext,
                            VSTContraptionMaker::kHelpContext};
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    auto& factory = PXContraptionFactory::Instance();
    std::vector<std::string> betaTypes;
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(i);
        if (std::string(maker->GetCategory()) == "Beta") {
            EXPECT_EQ(maker->GetHelpContext(), 0) << maker->GetTypeName();
            betaTypes.push_back(maker->GetTypeName());
        } else {
            EXPECT_NE(maker->GetHelpContext(), 0) << maker->GetTypeName() << " has no help topic";
            topics.insert(maker->GetHelpContext());
        }
    }
    PXContraptionFactory::DeleteInstance();

    for (int topic : topics) {
        SCOPED_TRACE(topic);
        listed(std::to_string(topic) + ".html");
    }
    EXPECT_FALSE(betaTypes.empty());
    for (const std::string& type : betaTypes) listed(type + ".html");
}

}  // namespace
