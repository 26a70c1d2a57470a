#include "PXFileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// The process's file-creation mask, read without changing it (other threads may create files).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 022;
            status >> std::oct >> mask;
            return static_cast<mode_t>(mask & 0777);
        }
        status.ignore(4096, '\n');
    }
    return 022;
}

bool WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t n = write(fd, contents.data(), contents.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool PXReplaceFile(const std::string& path, std::string_view contents)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target(path);
    if (fs::is_symlink(target, error)) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error) target = resolved;
    }
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Appended piece by piece: g++ 12 at -O3 takes "." + string for an overlapping copy (-Wrestrict).
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (directory / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    // A file that cannot be opened for writing is not replaced: the rename would go around its
    // read-only mark. The owner's write bit is the mark (access() grants root everything), and
    // access() covers a file this user may not write for any other reason.
    if (exists && (!(old.st_mode & S_IWUSR) || access(target.c_str(), W_OK) != 0)) return false;
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());

    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(name.data(), target.c_str()) == 0;
    if (!ok) {
        unlink(name.data());
        return false;
    }
    // Make the rename itself durable; the file is in place either way.
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
