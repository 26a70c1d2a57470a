// The help pages installed beside the program: every built-in contraption type with a help topic has
// its page, and the contents link every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "PXContraptionFactory.h"
#include "PXContraptionMaker.h"
#include "PXContraptionTypes.h"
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

}  // namespace
