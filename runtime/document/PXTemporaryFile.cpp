/*
 * mkstemp creates the file under a unique name. It is closed at once and only its path is kept,
 * which the destructor unlinks. Any failure leaves the path empty.
 */
#include "PXTemporaryFile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

PXTemporaryFile::PXTemporaryFile(const char* prefix)
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) return;
    const std::string pattern = (directory / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    close(fd);
    path = name.data();
}

PXTemporaryFile::~PXTemporaryFile()
{
    if (!path.empty()) unlink(path.c_str());
}
