#pragma once

// A 16-byte UUID value: the random (version 4) and name-based SHA-1
// (version 5) forms, and the 8-4-4-4-12 text form.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stdext {

class uuid
{
public:
    using bytes_type = std::array<uint8_t, 16>;

    constexpr uuid() = default;
    constexpr explicit uuid(const bytes_type& bytes) : m_bytes(bytes) {}

    const bytes_type& bytes() const { return m_bytes; }
    bool isNil() const;

    // Lower-case hexadecimal, hyphens after bytes 4, 6, 8 and 10.
    std::string toString() const;
    // 32 hexadecimal digits in either case; hyphens are ignored and the whole
    // text may be wrapped in one pair of braces.
    static std::optional<uuid> fromString(std::string_view text);

    // Bytes 0-7 and 8-15 as big-endian numbers, XOR-ed.
    uint64_t hash() const;

    // Version 4, from the calling thread's random engine.
    static uuid random();
    // Version 5: SHA-1 of the namespace bytes followed by the name.
    static uuid nameBased(const uuid& nameSpace, std::string_view name);

    friend bool operator==(const uuid&, const uuid&) = default;
    friend auto operator<=>(const uuid&, const uuid&) = default;

private:
    bytes_type m_bytes{};
};

} // namespace stdext

template<>
struct std::hash<stdext::uuid>
{
    size_t operator()(const stdext::uuid& id) const noexcept { return static_cast<size_t>(id.hash()); }
};
