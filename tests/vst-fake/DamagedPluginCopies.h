#pragma once

// Damaged copies of a plug-in library, as a partly copied or partly downloaded file leaves them on
// a user's disk. The cut points are taken from the library's own headers, so that they damage what
// they are meant to whatever the build put into the file (a library with debug information has
// most of its bytes after its loadable segments).

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

enum class PluginDamage {
    CutInTheMiddle,         // the file ends halfway through its loadable segments
    First4KiB,              // only its first 4 KiB
    CutBeforeSectionTable,  // the file ends where its section header table began: segments whole
    LoadSegmentPastEnd,     // its last loadable segment's offset moved past the file's end
};

struct DamagedPluginCopy {
    PluginDamage damage;
    const char* type;  // the copy's type name (its file name without ".so")
    bool loads;        // whether the loader can still map it: its segments are whole
};

// Test output names a copy by its type.
inline void PrintTo(const DamagedPluginCopy& copy, std::ostream* out) { *out << copy.type; }

inline const DamagedPluginCopy kDamagedPluginCopies[] = {
    {PluginDamage::CutInTheMiddle, "FakeCutInTheMiddle", false},
    {PluginDamage::First4KiB, "FakeFirst4KiB", false},
    {PluginDamage::CutBeforeSectionTable, "FakeCutBeforeSections", true},
    {PluginDamage::LoadSegmentPastEnd, "FakeSegmentPastEnd", false},
};

// Writes a copy of `library` with `damage` to `to`; false when the library's headers could not be
// read (then nothing useful was written).
inline bool WriteDamagedPluginCopy(const std::string& library, PluginDamage damage, const std::string& to)
{
    std::ifstream in(library, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header) return false;
    std::copy_n(bytes.data(), sizeof header, reinterpret_cast<char*>(&header));
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr) > bytes.size())
        return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    std::copy_n(bytes.data() + header.e_phoff, segments.size() * sizeof(Elf64_Phdr),
                reinterpret_cast<char*>(segments.data()));
    uint64_t loadedEnd = 0;  // where the last loadable segment's bytes end in the file
    size_t last = segments.size();
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].p_type != PT_LOAD) continue;
        loadedEnd = std::max<uint64_t>(loadedEnd, segments[i].p_offset + segments[i].p_filesz);
        last = i;
    }
    if (last == segments.size() || header.e_shoff < loadedEnd || loadedEnd <= 4096) return false;

    switch (damage) {
        case PluginDamage::CutInTheMiddle:
            bytes.resize(loadedEnd / 2);
            break;
        case PluginDamage::First4KiB:
            bytes.resize(4096);
            break;
        case PluginDamage::CutBeforeSectionTable:
            bytes.resize(header.e_shoff);
            break;
        case PluginDamage::LoadSegmentPastEnd: {
            // Moved by whole alignments, so that the loader's own alignment check passes and it maps
            // the segment from beyond the file's end.
            Elf64_Phdr& segment = segments[last];
            const uint64_t align = std::max<uint64_t>(segment.p_align, 4096);
            segment.p_offset += (bytes.size() / align + 1) * align;
            std::copy_n(reinterpret_cast<const char*>(&segment), sizeof segment,
                        bytes.data() + header.e_phoff + last * sizeof(Elf64_Phdr));
            break;
        }
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes every copy of kDamagedPluginCopies into `folder`, as "<type>.so".
inline bool WriteDamagedPluginCopies(const std::string& library, const std::string& folder)
{
    bool written = true;
    for (const DamagedPluginCopy& copy : kDamagedPluginCopies)
        written = WriteDamagedPluginCopy(library, copy.damage, folder + "/" + copy.type + ".so") && written;
    return written;
}
