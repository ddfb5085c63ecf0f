/*
 * Builds 16-byte identifiers from random numbers, from a hashed name or from text, and turns them
 * back into text or a hash. Both generators fill the bytes first and then let stampVersion
 * overwrite the version and variant bits, so that step has to come last.
 */
#include "stdext/uuid.h"

#include <algorithm>

#include "stdext/digest.h"
#include "stdext/math.h"
#include "stdext/random.h"

namespace stdext {

namespace {

uint64_t readBigEndian64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Replaces the high nibble of byte 6 and the top two bits of byte 8: with version 4, 0xAB becomes
// 0x4B and 0xFF becomes 0xBF.
void stampVersion(uuid::bytes_type& bytes, uint8_t version)
{
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
}

} // namespace

bool uuid::isNil() const
{
    return std::all_of(m_bytes.begin(), m_bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string uuid::toString() const
{
    std::string text = hex_encode(std::string_view(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()));
    // Inserted from the back so that the earlier offsets still fit the unhyphenated digits.
    for (const size_t at : {20, 16, 12, 8})
        text.insert(at, 1, '-');
    return text;
}

std::optional<uuid> uuid::fromString(std::string_view text)
{
    if (!text.empty() && text.front() == '{') {
        if (text.size() < 2 || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, text.size() - 2);
    }

    bytes_type bytes{};
    size_t digitCount = 0;
    for (char c : text) {
        if (c == '-')
            continue;
        const int value = hex_digit_value(c);
        // The count is tested before the write, so a 33rd digit is refused and never indexes past
        // byte 15.
        if (value < 0 || digitCount >= 32)
            return std::nullopt;
        uint8_t& byte = bytes[digitCount / 2];
        // The even digit sets the high nibble and the odd one fills the low: "a7" goes 0xA0, 0xA7.
        byte = static_cast<uint8_t>(digitCount % 2 == 0 ? value << 4 : byte | value);
        ++digitCount;
    }
    if (digitCount != 32)
        return std::nullopt;
    return uuid(bytes);
}

uint64_t uuid::hash() const
{
    return readBigEndian64(m_bytes.data()) ^ readBigEndian64(m_bytes.data() + 8);
}

uuid uuid::random()
{
    auto& engine = randomEngine();
    bytes_type bytes{};
    for (size_t word = 0; word < 4; ++word) {
        const uint32_t value = static_cast<uint32_t>(engine());
        for (size_t i = 0; i < 4; ++i)
            bytes[word * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    stampVersion(bytes, 4);
    return uuid(bytes);
}

uuid uuid::nameBased(const uuid& nameSpace, std::string_view name)
{
    std::string input(reinterpret_cast<const char*>(nameSpace.m_bytes.data()), nameSpace.m_bytes.size());
    input += name;
    const std::string digest = sha1(input);

    bytes_type bytes{};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    stampVersion(bytes, 5);
    return uuid(bytes);
}

} // namespace stdext
