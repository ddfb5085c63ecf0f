#include "platform/posix/elfsymbols.h"

#include <algorithm>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace elfsymbols {

namespace {

class File
{
public:
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool read(uint64_t offset, void* buffer, size_t size) const
    {
        return m_fd >= 0 && ::pread(m_fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    }

private:
    int m_fd;
};

bool readHeader(const File& file, Elf64_Ehdr& header)
{
    return file.read(0, &header, sizeof(header)) && header.e_ident[EI_MAG0] == ELFMAG0 &&
           header.e_ident[EI_MAG1] == ELFMAG1 && header.e_ident[EI_MAG2] == ELFMAG2 &&
           header.e_ident[EI_MAG3] == ELFMAG3 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_shentsize == sizeof(Elf64_Shdr);
}

std::optional<FunctionSymbol> searchTable(const File& file, const std::vector<Elf64_Shdr>& sections, uint32_t type,
                                          uint64_t address)
{
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != type || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= sections.size())
            continue;
        const size_t count = table.sh_size / sizeof(Elf64_Sym);
        std::vector<Elf64_Sym> symbols(count);
        if (!file.read(table.sh_offset, symbols.data(), count * sizeof(Elf64_Sym)))
            continue;
        for (const Elf64_Sym& symbol : symbols) {
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value > address ||
                address >= symbol.st_value + std::max<uint64_t>(symbol.st_size, 1))
                continue;
            const Elf64_Shdr& strings = sections[table.sh_link];
            if (symbol.st_name >= strings.sh_size)
                continue;
            std::string name;
            char c = 0;
            for (uint64_t at = strings.sh_offset + symbol.st_name; file.read(at, &c, 1) && c; ++at)
                name += c;
            return FunctionSymbol{name, symbol.st_value};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<FunctionSymbol> findFunction(const std::string& path, uint64_t address)
{
    const File file(path);
    Elf64_Ehdr header{};
    if (!readHeader(file, header) || header.e_shnum == 0)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return std::nullopt;
    // The full table first; stripped files keep only the exported one.
    if (auto found = searchTable(file, sections, SHT_SYMTAB, address))
        return found;
    return searchTable(file, sections, SHT_DYNSYM, address);
}

bool isRelocatable(const std::string& path)
{
    const File file(path);
    Elf64_Ehdr header{};
    return readHeader(file, header) && header.e_type == ET_DYN;
}

} // namespace elfsymbols
