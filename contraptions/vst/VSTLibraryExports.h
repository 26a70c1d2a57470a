#pragma once

#include <filesystem>

// What a library file's own dynamic symbol table says about the plug-in entry points
// ("VSTPluginMain", "main", "Main"), read from the file without loading it: no code of the
// library runs.
enum class VSTEntryPointCheck {
    Found,    // the library defines one of the entry points
    Missing,  // a shared library of this machine's kind that defines none: not a plug-in (a
              // bundle's shared core library, a helper)
    Unknown,  // not readable as such a library (another format, another machine, no symbol
              // table to read): only loading it can tell
};

// Any thread. Reads the ELF header, the section headers and the dynamic symbol and string
// tables; a damaged or truncated file gives Unknown, never a read outside the file.
VSTEntryPointCheck VSTCheckEntryPoint(const std::filesystem::path& library);
