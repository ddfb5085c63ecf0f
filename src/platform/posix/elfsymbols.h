#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace elfsymbols {

struct FunctionSymbol
{
    // Points into the mapped file; NUL-terminated there.
    std::string_view name;
    uint64_t start{0};
};

// An ELF file mapped read-only. Nothing here allocates, so the crash
// handler can look up its frames however the process died.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps `path` in place of the file mapped before; false when it is no
    // 64-bit ELF file.
    bool open(const char* path);
    void close();
    bool isOpen() const { return m_data != nullptr; }

    // Whether the file's symbols count from a load base (shared objects and
    // position-independent executables) rather than absolutely.
    bool isRelocatable() const;

    // The function that holds `address`, an address as the file's symbols
    // count them (load base already taken off for relocatable files). The
    // full symbol table first, so functions that are not exported are found
    // too; stripped files keep only the exported one.
    bool findFunction(uint64_t address, FunctionSymbol& found) const;

private:
    bool searchTable(uint32_t type, uint64_t address, FunctionSymbol& found) const;

    const unsigned char* m_data{nullptr};
    size_t m_size{0};
};

} // namespace elfsymbols
