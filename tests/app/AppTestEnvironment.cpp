// Every test of the program keeps its settings and desktop files in a private folder: nothing a test
// writes reaches the user's own configuration.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TempDir.h"

namespace {

class PrivateUserFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder.path() + "/data").c_str(), 1);
    }

private:
    TempDir folder;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateUserFolders);

}  // namespace
