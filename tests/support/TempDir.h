#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A new private folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pxtestXXXXXX").string();
        if (mkdtemp(pattern.data())) folder = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool isValid() const { return !folder.empty(); }
    const std::string& path() const { return folder; }

private:
    std::string folder;
};
