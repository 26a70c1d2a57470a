/*
 * Opens a sound file for reading only after fstat shows it is a regular file, and checks a write
 * target with stat, so pipes and devices are refused either way.
 */
#include "PXRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int PXOpenRegularFile(const char* path) noexcept
{
    if (!path || !*path) return -1;
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Once the file is known to be regular, blocking reads are restored; if the flags cannot be
    // read, the descriptor stays non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* PXOpenRegularFileStream(const char* path) noexcept
{
    const int fd = PXOpenRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool PXMayWriteFile(const char* path) noexcept
{
    if (!path || !*path) return false;
    struct stat st;
    // A missing file may be created; any other stat failure refuses the path.
    if (::stat(path, &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}
