#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where sound files named in documents are looked for. A name may be stored relative to one of
// these directories, in this order: the document's directory (when set), the user's search
// paths (kept in the settings key "SFPaths" as "Path_0", "Path_1", ...), the executable's
// directory. Paths use "/"; a "\" in a stored name (from older documents) reads as "/".
//
// Load, Save and the list's replacement run on the UI thread; Resolve and Exists also run on the
// sample loader's thread, so the list is swapped whole under a small lock of its own and never
// changes under a resolution.
namespace SoundfilePaths {

// Reads the search paths from the settings and finds the executable's directory.
void Load();
// Writes the search paths as "Path_0" .. "Path_<n-1>" and deletes every other "Path_" value.
void Save();

std::vector<std::string> GetSearchPaths();
void SetSearchPaths(std::vector<std::string> paths);

// The directory part of `path` through its last "/" (empty when it has none).
void SetDocumentDirectory(std::string_view path);
void SetExecutableDirectory(std::string_view directory);
std::string GetExecutableDirectory();

// `path` relative to the first directory it lies below (whole path components compared,
// case-sensitively), or `path` itself. An empty path gives an empty text.
std::string MakeRelative(std::string_view path);
// The first existing file `directory + name` in search order; an absolute name, or a name found
// nowhere, comes back as it is (with "\" turned into "/"). An empty name gives an empty text.
std::string Resolve(std::string_view name);
// Whether a regular file exists at Resolve(name); false for an empty name.
bool Exists(std::string_view name);

// `name` with every "\" turned into "/".
std::string PortableName(std::string_view name);

}  // namespace SoundfilePaths
