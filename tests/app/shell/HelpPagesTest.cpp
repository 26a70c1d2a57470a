// The help pages installed beside the program: every contraption type has a help topic with its
// page, and the contents link every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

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

TEST(HelpPagesTest, EveryRegisteredTypeHasATopicWithAnInstalledPageListedInTheContents)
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
        SCOPED_TRACE(maker->GetTypeName());
        // The "?" button of a type's window and the patcher's Help item open this topic; 0 would
        // open nothing.
        EXPECT_NE(maker->GetHelpContext(), 0) << "no help topic";
        const std::string page = std::to_string(maker->GetHelpContext()) + ".html";
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + page)) << "no help page " << page;
        EXPECT_NE(contents.find("href=\"" + page + "\""), std::string::npos) << page << " is not in the contents";
        contexts.insert(maker->GetHelpContext());
    }
    PXContraptionFactory::DeleteInstance();
    EXPECT_GE(contexts.size(), 21u);  // the device channels, generators, mixers, busses, matrices, gains, beta types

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
// types' shared one included, whether or not plug-ins are installed), each dialog's.
TEST(HelpPagesTest, EveryTopicTheProgramCanAskForHasAPageInTheContents)
{
    const std::string folder = TESSIVOX_HELP_DIR;
    const std::string contents = ReadFile(folder + "/index.html");
    ASSERT_FALSE(contents.empty()) << "no contents page in " << folder;

    std::set<int> topics = {kHelpIntroduction, kHelpModulation, kHelpSettings, TExportAsWaveForm::kHelpContext,
                            VSTContraptionMaker::kHelpContext};
    PXContraptionFactory::DeleteInstance();
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    auto& factory = PXContraptionFactory::Instance();
    for (int i = 0; i < factory.GetMakerCount(); ++i) topics.insert(factory.GetMaker(i)->GetHelpContext());
    PXContraptionFactory::DeleteInstance();

    for (int topic : topics) {
        SCOPED_TRACE(topic);
        const std::string page = std::to_string(topic) + ".html";
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + page)) << page << " is not installed";
        EXPECT_NE(contents.find("href=\"" + page + "\""), std::string::npos) << page << " is not in the contents";
    }
}

}  // namespace
