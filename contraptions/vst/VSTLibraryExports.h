#pragma once

#include <filesystem>

// What a library file's own ELF headers say, read from the file without loading it: no code of
// the library runs. Any thread; a damaged or truncated file is never read outside its end.

// What the file's dynamic symbol table says about the plug-in entry points ("VSTPluginMain",
// "main", "Main").
enum class VSTEntryPointCheck {
    Found,    // the library defines one of the entry points
    Missing,  // a shared library of this machine's kind that defines none: not a plug-in (a
              // bundle's shared core library, a helper)
    Unknown,  // not readable as such a library (another format, another machine, no symbol
              // table to read): only loading it can tell
};

// Reads the ELF header, the section headers and the dynamic symbol and string tables.
VSTEntryPointCheck VSTCheckEntryPoint(const std::filesystem::path& library);

// Whether the dynamic loader may map the file: a 64-bit shared object of this machine in its byte
// order whose program header table and every loadable segment (offset + file size) lie inside the
// file. The loader maps the segments, and touching a mapped page beyond the file's end (a
// partly copied or downloaded file) raises SIGBUS in the loader, which no caller can catch.
bool VSTIsLoadableLibrary(const std::filesystem::path& library);

// Loads a plug-in library (dlopen, its symbols local) when VSTIsLoadableLibrary allows it, with the
// calling thread's floating-point mode kept (a library's start-up code may change it); null when
// refused or when the loader fails. Every load of a plug-in library goes through here. UI thread.
void* VSTLoadLibrary(const std::filesystem::path& library);
