/*
 * Maps an ELF file read-only and finds the function whose address range covers a given address.
 * Opening checks the file header once; lookups rely on that and test the offsets they read from
 * the file against the mapped size. A lookup walks the section headers to a symbol table, pairs it
 * with the string table it links to and scans its entries in order. The mapping is the shared
 * state, so a name that was handed out is valid only until the file is closed, replaced or
 * destroyed.
 */
#include "platform/posix/elfsymbols.h"

#include <cstring>

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace elfsymbols {

namespace {

const Elf64_Ehdr& headerOf(const unsigned char* data)
{
    return *reinterpret_cast<const Elf64_Ehdr*>(data);
}

// The section header size is part of the test because searchTable indexes those headers as an
// array of Elf64_Shdr.
bool isElf64(const unsigned char* data, size_t size)
{
    if (size < sizeof(Elf64_Ehdr))
        return false;
    const Elf64_Ehdr& header = headerOf(data);
    return header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
           header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr);
}

// Subtracts instead of adding so that a huge length cannot wrap around: offset 100 plus length
// 2^64 - 50 would give 50, but with size 200 the length is compared with 100 and refused.
bool fits(uint64_t offset, uint64_t length, size_t size)
{
    return offset <= size && length <= size - offset;
}

} // namespace

bool MappedFile::open(const char* path)
{
    close();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status{};
    void* data = MAP_FAILED;
    // mmap refuses a length of zero, so an empty file leaves `data` at MAP_FAILED. The mapping
    // outlives the descriptor, which can be closed right after.
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        data = ::mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return false;
    // Both members are set before the format check, since close() needs them to unmap a refused
    // file.
    m_data = static_cast<const unsigned char*>(data);
    m_size = static_cast<size_t>(status.st_size);
    if (!isElf64(m_data, m_size)) {
        close();
        return false;
    }
    return true;
}

void MappedFile::close()
{
    if (m_data)
        ::munmap(const_cast<unsigned char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

bool MappedFile::isRelocatable() const
{
    return m_data && headerOf(m_data).e_type == ET_DYN;
}

bool MappedFile::findFunction(uint64_t address, FunctionSymbol& found) const
{
    return m_data && (searchTable(SHT_SYMTAB, address, found) || searchTable(SHT_DYNSYM, address, found));
}

bool MappedFile::searchTable(uint32_t type, uint64_t address, FunctionSymbol& found) const
{
    const Elf64_Ehdr& header = headerOf(m_data);
    if (header.e_shnum == 0 || !fits(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), m_size))
        return false;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(m_data + header.e_shoff);
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr& table = sections[i];
        if (table.sh_type != type || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= header.e_shnum ||
            !fits(table.sh_offset, table.sh_size, m_size))
            continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        if (!fits(strings.sh_offset, strings.sh_size, m_size))
            continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(m_data + table.sh_offset);
        const size_t count = table.sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            const Elf64_Sym& symbol = symbols[s];
            // A symbol without a size covers only its own start address. One at 0x1000 with size
            // 0x40 covers 0x1000 to 0x103F.
            const uint64_t size = symbol.st_size == 0 ? 1 : symbol.st_size;
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value > address ||
                address - symbol.st_value >= size || symbol.st_name >= strings.sh_size)
                continue;
            const auto* name = reinterpret_cast<const char*>(m_data + strings.sh_offset + symbol.st_name);
            const size_t length = ::strnlen(name, strings.sh_size - symbol.st_name);
            // A name must end inside its table to be handed on as a C string.
            if (length == strings.sh_size - symbol.st_name)
                continue;
            found = FunctionSymbol{std::string_view(name, length), symbol.st_value};
            return true;
        }
    }
    return false;
}

} // namespace elfsymbols
