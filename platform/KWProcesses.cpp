/*
 * Finds programs and starts them detached, passing the program path and each argument to QProcess
 * as separate strings so no shell parses them. The search follows $PATH, or a fixed list when it
 * is unset, and the executable's own location comes from the /proc/self/exe link.
 */
#include "KWProcesses.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

bool IsExecutableFile(const std::string& path)
{
    std::error_code error;
    // Needs a regular file this process may execute; directories fail, and the error_code overload
    // keeps the check from throwing.
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string KWExecutablePath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string KWExecutableDirectory()
{
    const std::string path = KWExecutablePath();
    const size_t slash = path.rfind('/');
    // A path with no slash, including the empty one from a failed read, gives an empty directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string KWFindProgram(const std::string& program)
{
    if (program.empty()) return {};
    // A name with a slash is not searched, so a relative one resolves against the current
    // directory.
    if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        // For "/a::/b" the entries are "/a", "." and "/b"; npos marks the last entry, whose substr
        // runs to the end of the string.
        const size_t end = directories.find(':', start);
        // An empty entry means the current directory.
        std::filesystem::path candidate(end == start ? std::string(".") : directories.substr(start, end - start));
        candidate /= program;
        if (IsExecutableFile(candidate.string())) return candidate.string();
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

bool KWStartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string found = KWFindProgram(program);
    if (found.empty()) return false;
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    QProcess process;
    process.setProgram(QString::fromStdString(found));
    process.setArguments(list);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The standard streams are sent to the null device, so the child neither reads from nor writes
    // to this process's terminal.
    return process.startDetached();
}
