#include "VSTLibraryExports.h"

#include <dlfcn.h>
#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "VSTFloatingPointGuard.h"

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

// A library file opened for reading its headers. The ELF header is read at once and kept when it
// describes a 64-bit shared object of this machine in its byte order, the headers as they lie in
// memory.
class ElfFile {
public:
    explicit ElfFile(const std::filesystem::path& library)
    {
        std::error_code error;
        fileSize = std::filesystem::file_size(library, error);
        if (error) return;
        in.open(library, std::ios::binary);
        if (!in || !Read(0, sizeof header, &header)) return;
        const bool littleEndian = std::endian::native == std::endian::little;
        ofThisMachine = std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
                        header.e_ident[EI_DATA] == (littleEndian ? ELFDATA2LSB : ELFDATA2MSB) &&
                        header.e_type == ET_DYN && (kMachine == EM_NONE || header.e_machine == kMachine);
    }

    bool IsOfThisMachine() const noexcept { return ofThisMachine; }
    const Elf64_Ehdr& Header() const noexcept { return header; }

    // Whether `size` bytes at `offset` lie within the file.
    bool Fits(uint64_t offset, uint64_t size) const noexcept { return offset <= fileSize && size <= fileSize - offset; }

    // Reads `size` bytes at `offset`; false outside the file.
    bool Read(uint64_t offset, uint64_t size, void* into)
    {
        if (!Fits(offset, size)) return false;
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
        return static_cast<bool>(in);
    }

    // Reads `count` entries of type T at `offset`, the header's entry size `entrySize` checked
    // against T's and the whole table against the file before room is made for it (a damaged header
    // must not make a small file cost megabytes); empty when any of that fails.
    template <class T>
    std::vector<T> ReadTable(uint64_t offset, uint64_t count, uint64_t entrySize)
    {
        if (count == 0 || entrySize != sizeof(T) || count > fileSize / sizeof(T) || !Fits(offset, count * sizeof(T)))
            return {};
        std::vector<T> table(count);
        if (!Read(offset, count * sizeof(T), table.data())) return {};
        return table;
    }

private:
    std::ifstream in;
    uint64_t fileSize = 0;  // bytes
    Elf64_Ehdr header{};
    bool ofThisMachine = false;
};

bool IsEntryPointName(std::string_view name) { return name == "VSTPluginMain" || name == "main" || name == "Main"; }

}  // namespace

VSTEntryPointCheck VSTCheckEntryPoint(const std::filesystem::path& library)
{
    ElfFile file(library);
    if (!file.IsOfThisMachine()) return VSTEntryPointCheck::Unknown;
    const Elf64_Ehdr& header = file.Header();
    if (header.e_shoff == 0) return VSTEntryPointCheck::Unknown;
    const std::vector<Elf64_Shdr> sections = file.ReadTable<Elf64_Shdr>(header.e_shoff, header.e_shnum, header.e_shentsize);
    if (sections.empty()) return VSTEntryPointCheck::Unknown;

    for (const Elf64_Shdr& symbols : sections) {
        if (symbols.sh_type != SHT_DYNSYM) continue;
        if (symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= sections.size() ||
            symbols.sh_size > kLargestTable || !file.Fits(symbols.sh_offset, symbols.sh_size))
            return VSTEntryPointCheck::Unknown;
        const Elf64_Shdr& strings = sections[symbols.sh_link];
        if (strings.sh_type != SHT_STRTAB || strings.sh_size > kLargestTable ||
            !file.Fits(strings.sh_offset, strings.sh_size))
            return VSTEntryPointCheck::Unknown;

        std::vector<Elf64_Sym> table(symbols.sh_size / sizeof(Elf64_Sym));
        std::vector<char> names(strings.sh_size + 1, '\0');  // a final NUL ends the last name
        if (!file.Read(symbols.sh_offset, table.size() * sizeof(Elf64_Sym), table.data()) ||
            !file.Read(strings.sh_offset, strings.sh_size, names.data()))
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

bool VSTIsLoadableLibrary(const std::filesystem::path& library)
{
    ElfFile file(library);
    if (!file.IsOfThisMachine()) return false;
    const Elf64_Ehdr& header = file.Header();
    // PN_XNUM (a count kept elsewhere) is no shared library's: refused with the rest.
    if (header.e_phnum == PN_XNUM) return false;
    const std::vector<Elf64_Phdr> segments = file.ReadTable<Elf64_Phdr>(header.e_phoff, header.e_phnum, header.e_phentsize);
    bool loads = false;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD) continue;
        if (!file.Fits(segment.p_offset, segment.p_filesz)) return false;
        loads = true;
    }
    return loads;
}

void* VSTLoadLibrary(const std::filesystem::path& library)
{
    if (!VSTIsLoadableLibrary(library)) return nullptr;
    VSTFloatingPointGuard guard;
    return dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
}
