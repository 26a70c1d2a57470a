#include "VSTLibraryExports.h"

#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
constexpr uint16_t kMachine = EM_NONE;  // any machine: loading tells
#endif

// Tables larger than this are taken for damage, not read.
constexpr uint64_t kLargestTable = 64u << 20;

// Whether `size` bytes at `offset` lie within a file of `fileSize` bytes.
bool Fits(uint64_t fileSize, uint64_t offset, uint64_t size) { return offset <= fileSize && size <= fileSize - offset; }

// Reads `size` bytes at `offset` of a file of `fileSize` bytes; false outside the file.
bool ReadAt(std::ifstream& in, uint64_t fileSize, uint64_t offset, uint64_t size, void* into)
{
    if (!Fits(fileSize, offset, size)) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
    return static_cast<bool>(in);
}

bool IsEntryPointName(std::string_view name) { return name == "VSTPluginMain" || name == "main" || name == "Main"; }

}  // namespace

VSTEntryPointCheck VSTCheckEntryPoint(const std::filesystem::path& library)
{
    std::error_code error;
    const uint64_t fileSize = std::filesystem::file_size(library, error);
    if (error) return VSTEntryPointCheck::Unknown;
    std::ifstream in(library, std::ios::binary);
    if (!in) return VSTEntryPointCheck::Unknown;

    // A 64-bit shared object of this machine in its byte order; the headers are read as they
    // lie in memory.
    Elf64_Ehdr header;
    if (!ReadAt(in, fileSize, 0, sizeof header, &header)) return VSTEntryPointCheck::Unknown;
    const bool littleEndian = std::endian::native == std::endian::little;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != (littleEndian ? ELFDATA2LSB : ELFDATA2MSB) || header.e_type != ET_DYN ||
        (kMachine != EM_NONE && header.e_machine != kMachine))
        return VSTEntryPointCheck::Unknown;
    // Every table is checked against the file before room is made for it: a damaged header must
    // not make a small file cost megabytes.
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        !Fits(fileSize, header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
        return VSTEntryPointCheck::Unknown;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(in, fileSize, header.e_shoff, sections.size() * sizeof(Elf64_Shdr), sections.data()))
        return VSTEntryPointCheck::Unknown;

    for (const Elf64_Shdr& symbols : sections) {
        if (symbols.sh_type != SHT_DYNSYM) continue;
        if (symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= sections.size() ||
            symbols.sh_size > kLargestTable || !Fits(fileSize, symbols.sh_offset, symbols.sh_size))
            return VSTEntryPointCheck::Unknown;
        const Elf64_Shdr& strings = sections[symbols.sh_link];
        if (strings.sh_type != SHT_STRTAB || strings.sh_size > kLargestTable ||
            !Fits(fileSize, strings.sh_offset, strings.sh_size))
            return VSTEntryPointCheck::Unknown;

        std::vector<Elf64_Sym> table(symbols.sh_size / sizeof(Elf64_Sym));
        std::vector<char> names(strings.sh_size + 1, '\0');  // a final NUL ends the last name
        if (!ReadAt(in, fileSize, symbols.sh_offset, table.size() * sizeof(Elf64_Sym), table.data()) ||
            !ReadAt(in, fileSize, strings.sh_offset, strings.sh_size, names.data()))
            return VSTEntryPointCheck::Unknown;
        for (const Elf64_Sym& symbol : table) {
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || binding == STB_LOCAL || symbol.st_name >= strings.sh_size) continue;
            if (IsEntryPointName(names.data() + symbol.st_name)) return VSTEntryPointCheck::Found;
        }
        return VSTEntryPointCheck::Missing;
    }
    // A shared object without dynamic symbols exports nothing.
    return VSTEntryPointCheck::Missing;
}
