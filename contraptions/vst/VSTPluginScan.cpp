#include "VSTPluginScan.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include "PXContraptionFactory.h"
#include "VSTContraptionMaker.h"
#include "VSTLibraryExports.h"

namespace fs = std::filesystem;

namespace {

// The scanned makers; destroyed at static exit without unloading their libraries.
std::vector<std::unique_ptr<VSTContraptionMaker>>& Makers()
{
    static std::vector<std::unique_ptr<VSTContraptionMaker>> makers;
    return makers;
}

std::vector<VSTContraptionMaker*>& MakerList()
{
    static std::vector<VSTContraptionMaker*> list;
    return list;
}

// Case-insensitive order of captions, ties broken byte by byte so that the order is total.
bool CaptionLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Inserts before the first entry whose caption is not less than the new one's. The list is
// sorted, and a folder's entries come in order: found by halving, added at the end.
template <class T>
void InsertSorted(std::vector<T>& list, T entry)
{
    auto at = std::partition_point(list.begin(), list.end(), [&](const T& e) { return CaptionLess(e.caption, entry.caption); });
    list.insert(at, std::move(entry));
}

size_t CommonPrefixIgnoringCase(const std::string& a, const std::string& b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size() &&
           std::tolower(static_cast<unsigned char>(a[n])) == std::tolower(static_cast<unsigned char>(b[n])))
        ++n;
    return n;
}

// Characters that part the words of a plug-in name.
bool IsWordSeparator(char c) { return c == '-' || c == '_' || c == ' ' || c == '.'; }

// The length of the beginning of `caption` that tells it from `neighbour` (none: its first
// character) and from `partner`, the other end of its group, in whole words: a cut inside a word
// runs on to the word's end ("MaB" reads "MaBitcrush"), and a cut just after a separator drops it,
// so that the word before it ends the beginning ("ZamComp-" beside "ZamCompX2" reads "ZamComp"),
// unless the other name ended there ("compressor-" beside "compressor" reads "compressor-mono").
size_t BeginningLength(const std::string& caption, const std::string* neighbour, const std::string& partner)
{
    size_t length = 1;
    bool otherEnds = false;  // a name compared with ends where the beginning must be cut
    const auto tellFrom = [&](const std::string& other) {
        const size_t common = CommonPrefixIgnoringCase(caption, other);
        if (common + 1 > length) otherEnds = false;
        if (common + 1 >= length) {
            length = common + 1;
            otherEnds = otherEnds || common == other.size();
        }
    };
    if (neighbour) tellFrom(*neighbour);
    if (&partner != &caption) tellFrom(partner);
    length = std::min(length, caption.size());
    if (length == 0) return 0;
    if (IsWordSeparator(caption[length - 1]) && !otherEnds) {
        while (length > 1 && IsWordSeparator(caption[length - 1])) --length;
    } else {
        while (length < caption.size() && !IsWordSeparator(caption[length])) ++length;
    }
    return length;
}

// The lengths of the beginnings of `caption` that end with a whole word, from `shortest` on, the
// whole caption last.
std::vector<size_t> WordEnds(const std::string& caption, size_t shortest)
{
    std::vector<size_t> ends{std::min(shortest, caption.size())};
    for (size_t p = ends[0] + 1; p <= caption.size(); ++p) {
        if (p == caption.size() || (IsWordSeparator(caption[p]) && !IsWordSeparator(caption[p - 1])))
            ends.push_back(p);
    }
    return ends;
}

// The two ends of a group's caption: the whole names `a` and `b` where both fit in
// kVSTGroupCaptionMaximum characters with the dash between them; otherwise each cut after a whole
// word, never shorter than the `shortestA` and `shortestB` characters that tell it apart, the
// shorter end lengthened first while the caption fits.
std::pair<std::string, std::string> GroupEnds(const std::string& a, size_t shortestA, const std::string& b,
                                              size_t shortestB)
{
    const std::vector<size_t> endsA = WordEnds(a, shortestA);
    const std::vector<size_t> endsB = WordEnds(b, shortestB);
    const size_t room = kVSTGroupCaptionMaximum - 3;  // " – " shows as three characters
    size_t i = 0, j = 0;
    for (;;) {
        const bool longerA = i + 1 < endsA.size() && endsA[i + 1] + endsB[j] <= room;
        const bool longerB = j + 1 < endsB.size() && endsA[i] + endsB[j + 1] <= room;
        if (!longerA && !longerB) break;
        if (longerA && (!longerB || endsA[i] <= endsB[j]))
            ++i;
        else
            ++j;
    }
    return {a.substr(0, endsA[i]), b.substr(0, endsB[j])};
}

void SplitAbsolute(const char* text, std::vector<fs::path>& into)
{
    if (!text) return;
    std::string list(text);
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const fs::path entry(list.substr(start, end - start));
        if (entry.is_absolute()) into.push_back(entry);
        start = end + 1;
    }
}

bool Hidden(const fs::path& p) { return !p.filename().empty() && p.filename().string()[0] == '.'; }

}  // namespace

std::vector<fs::path> VSTPluginFolders()
{
    std::vector<fs::path> folders;
    if (const char* override = std::getenv("TESSIVOX_VST_FOLDERS")) {
        SplitAbsolute(override, folders);
        return folders;
    }
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error && executable.is_absolute()) folders.push_back(executable.parent_path() / "VSTplugins");
    SplitAbsolute(std::getenv("VST_PATH"), folders);
    if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
        folders.push_back(fs::path(home) / ".vst");
        folders.push_back(fs::path(home) / ".lxvst");
    }
    for (const char* system : {"/usr/local/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/vst", "/usr/lib/lxvst"})
        folders.emplace_back(system);
    return folders;
}

std::string VSTTypeName(const fs::path& library)
{
    std::string name = library.stem().string();
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        if (!keep) c = '_';
    }
    return name;
}

void ScanPluginFolder(const fs::path& folder, VSTPluginMenu& menu, bool& found, std::set<fs::path>& visited)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error || !fs::is_directory(canonical, error) || !visited.insert(canonical).second) return;

    // Entries in caption order, so that which of two equal type names comes first does not
    // depend on the file system's order.
    std::vector<fs::path> folders, libraries;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::path& p = it->path();
        if (Hidden(p)) continue;
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back(p);
        else if (p.extension() == ".so" && it->is_regular_file(kindError))
            libraries.push_back(p);
    }
    const auto byName = [](const fs::path& a, const fs::path& b) {
        return CaptionLess(a.filename().string(), b.filename().string());
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(libraries.begin(), libraries.end(), byName);

    // 1. Subfolders, each a submenu when it holds a plug-in at some depth. A folder name seen in
    //    an earlier plug-in folder adds to that submenu.
    for (const fs::path& sub : folders) {
        const std::string caption = sub.filename().string();
        auto same = std::find_if(menu.submenus.begin(), menu.submenus.end(),
                                 [&](const VSTPluginMenu& m) { return m.caption == caption; });
        if (same != menu.submenus.end()) {
            ScanPluginFolder(sub, *same, found, visited);
            continue;
        }
        VSTPluginMenu submenu;
        submenu.caption = caption;
        bool subFound = false;
        ScanPluginFolder(sub, submenu, subFound, visited);
        if (!subFound) continue;
        InsertSorted(menu.submenus, std::move(submenu));
        found = true;
    }

    // 2. Libraries.
    auto& factory = PXContraptionFactory::Instance();
    for (const fs::path& library : libraries) {
        std::string typeName = VSTTypeName(library);
        if (typeName.empty() || factory.FindMaker(typeName)) continue;
        // A library that plainly defines no entry point (a bundle's shared core) is no plug-in:
        // listed, it could only be refused.
        if (VSTCheckEntryPoint(library) == VSTEntryPointCheck::Missing) continue;
        auto maker = std::make_unique<VSTContraptionMaker>(typeName, library.string());
        VSTContraptionMaker* m = maker.get();
        Makers().push_back(std::move(maker));
        MakerList().push_back(m);
        factory.RegisterMaker(m);
        InsertSorted(menu.items, VSTPluginMenu::Item{std::move(typeName), m});
        found = true;
    }
}

std::vector<VSTMenuGroup> VSTMenuGroups(const std::vector<std::string>& captions, size_t first, size_t count,
                                        size_t groups)
{
    std::vector<VSTMenuGroup> made;
    count = std::min(count, first < captions.size() ? captions.size() - first : 0);
    groups = std::min(groups, count);
    for (size_t k = 0; k < groups; ++k) {
        const size_t from = first + k * count / groups;
        const size_t end = first + (k + 1) * count / groups;
        const std::string& a = captions[from];
        const std::string& b = captions[end - 1];
        const size_t shortestA = BeginningLength(a, from > 0 ? &captions[from - 1] : nullptr, b);
        const size_t shortestB = BeginningLength(b, end < captions.size() ? &captions[end] : nullptr, a);
        const auto [start, last] = GroupEnds(a, shortestA, b, shortestB);
        made.push_back({from, end - from, start == last ? start : start + " \u2013 " + last});
    }
    return made;
}

bool BuildPluginMenu(VSTPluginMenu& menu)
{
    menu.caption = VSTContraptionMaker::kCategory;
    PXContraptionFactory::Instance();  // the built-in types first
    bool found = false;
    std::set<fs::path> visited;
    for (const fs::path& folder : VSTPluginFolders()) ScanPluginFolder(folder, menu, found, visited);
    return found;
}

void VSTRegisterPluginTypes(PXContraptionFactory& factory)
{
    for (VSTContraptionMaker* maker : MakerList()) factory.RegisterMaker(maker);
}

const std::vector<VSTContraptionMaker*>& VSTPluginMakers() { return MakerList(); }

void VSTUnloadPlugins()
{
    for (auto& maker : Makers()) maker->AllowUnload();
    MakerList().clear();
    Makers().clear();
}
