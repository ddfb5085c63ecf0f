#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace elfsymbols {

struct FunctionSymbol
{
    std::string name;
    uint64_t start{0};
};

// The function of the ELF file that holds `address`, an address as the
// file's symbols count them (load base already taken off for shared objects
// and position-independent executables). Reads the full symbol table, so
// functions that are not exported are found too.
std::optional<FunctionSymbol> findFunction(const std::string& path, uint64_t address);

// Whether the file's symbols count from a load base (shared objects and
// position-independent executables) rather than absolutely.
bool isRelocatable(const std::string& path);

} // namespace elfsymbols
