/*
 * Finds and shortens sound file names against an ordered list of directories: the document's
 * directory, the user's search paths and the executable's directory. The list lives in one shared
 * immutable Directories record. Setters build a changed copy and swap the pointer under a mutex,
 * while readers take a snapshot pointer and search it without holding the lock. Load and Save move
 * the search paths between that record and the settings key.
 */
#include "SoundfilePaths.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "Registry.h"

namespace {

constexpr std::string_view kKey = "SFPaths";

struct Directories {
    std::string document;                 // empty when unset
    std::vector<std::string> searchPaths;
    std::string executable;
};

// A reader's shared_ptr keeps its snapshot alive after a swap, so a resolution never sees a
// half-changed list.
std::mutex directoriesLock;  // guards the pointer only; a Directories never changes once shared
std::shared_ptr<const Directories> directories = std::make_shared<Directories>();

std::shared_ptr<const Directories> Snapshot()
{
    std::lock_guard guard(directoriesLock);
    return directories;
}

template <class Change>
void Update(Change change)
{
    std::lock_guard guard(directoriesLock);
    // Copying, changing and swapping all happen under the lock, so two concurrent updates cannot
    // lose each other's change.
    auto next = std::make_shared<Directories>(*directories);
    change(*next);
    directories = std::move(next);
}

std::string ValueName(size_t i) { return "Path_" + std::to_string(i); }

std::string DirectoryPart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    // The trailing "/" is kept: "/a/b/c.wav" gives "/a/b/".
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The directories in search order.
template <class Visit>
bool ForEachDirectory(const Directories& d, Visit visit)
{
    // Stops at the first directory whose visit returns true and reports whether any did; an empty
    // document or executable directory is skipped, but an empty search path is still visited.
    if (!d.document.empty() && visit(d.document)) return true;
    for (const auto& p : d.searchPaths)
        if (visit(p)) return true;
    return !d.executable.empty() && visit(d.executable);
}

std::string Join(const std::string& directory, const std::string& name)
{
    // An empty directory leaves the name as it is, which then resolves against the working
    // directory.
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    // The error_code overload does not throw; any error reads as "not a regular file".
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

namespace SoundfilePaths {

std::string PortableName(std::string_view name)
{
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

void Load()
{
    std::error_code error;
    // If the link cannot be read, the executable directory is left empty and is then skipped in
    // searches.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string executable = error ? std::string() : DirectoryPart(exe.string());

    std::vector<std::string> paths;
    if (auto key = RegistryKey::Open(kKey, false)) {
        // Reading stops at the first missing index, so a gap ends the list; a value that exists
        // but cannot be read is skipped without ending it.
        for (size_t i = 0; key->ValueExists(ValueName(i)); ++i) {
            if (auto text = key->ReadString(ValueName(i))) paths.push_back(PortableName(*text));
        }
    }
    // Only the executable directory and the search paths are replaced; the document directory
    // keeps its value.
    Update([&](Directories& d) {
        d.executable = executable;
        d.searchPaths = std::move(paths);
    });
}

void Save()
{
    auto key = RegistryKey::Open(kKey, true);
    if (!key) return;
    const auto d = Snapshot();
    const size_t n = d->searchPaths.size();
    for (size_t i = 0; i < n; ++i) key->WriteString(ValueName(i), d->searchPaths[i]);
    // Every other "Path_" value goes, also one behind a gap, so the key holds exactly the list.
    for (const std::string& name : key->GetValueNames()) {
        if (name.rfind("Path_", 0) != 0) continue;
        bool listed = false;
        // Example: a list of two with stored "Path_0" to "Path_4" keeps "Path_0" and "Path_1" and
        // deletes the other three.
        for (size_t i = 0; i < n && !listed; ++i) listed = name == ValueName(i);
        if (!listed) key->DeleteValue(name);
    }
    key->Flush();
}

std::vector<std::string> GetSearchPaths() { return Snapshot()->searchPaths; }

void SetSearchPaths(std::vector<std::string> paths)
{
    for (auto& p : paths) p = PortableName(p);
    Update([&](Directories& d) { d.searchPaths = std::move(paths); });
}

void SetDocumentDirectory(std::string_view path)
{
    std::string directory = DirectoryPart(PortableName(path));
    Update([&](Directories& d) { d.document = std::move(directory); });
}

void SetExecutableDirectory(std::string_view directory)
{
    std::string text = PortableName(directory);
    Update([&](Directories& d) { d.executable = std::move(text); });
}

std::string GetExecutableDirectory() { return Snapshot()->executable; }

std::string MakeRelative(std::string_view pathIn)
{
    if (pathIn.empty()) return {};
    const std::string path = PortableName(pathIn);
    std::string result = path;
    ForEachDirectory(*Snapshot(), [&](const std::string& directory) {
        // A directory as long as the path or longer cannot hold it, so a path equal to a directory
        // is left as it is.
        if (directory.size() >= path.size() || path.compare(0, directory.size(), directory) != 0) return false;
        // Whole components only: "/a/Sam" does not hold "/a/Samples/x.wav". An empty directory
        // holds every path (the name then stays as it is).
        size_t cut = directory.size();
        // Example: directory "/a/Samples" and path "/a/Samples/x.wav": cut 10 points at "/", moves
        // to 11, and the result is "x.wav".
        if (!directory.empty() && directory.back() != '/') {
            if (path[cut] != '/') return false;
            ++cut;
        }
        if (cut >= path.size()) return false;
        result = path.substr(cut);
        return true;
    });
    return result;
}

std::string Resolve(std::string_view nameIn)
{
    if (nameIn.empty()) return {};
    const std::string name = PortableName(nameIn);
    // Only a leading "/" counts as absolute; any other name is tried against each directory in
    // turn.
    if (name.front() == '/') return name;
    std::string found = name;
    ForEachDirectory(*Snapshot(), [&](const std::string& directory) {
        std::string candidate = Join(directory, name);
        if (!IsFile(candidate)) return false;
        found = std::move(candidate);
        return true;
    });
    return found;
}

bool Exists(std::string_view name) { return !name.empty() && IsFile(Resolve(name)); }

}  // namespace SoundfilePaths
