#include "stdext/uuid.h"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

#include "stdext/random.h"

namespace stdext {

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint64_t readBigEndian64(const uint8_t* p)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | p[i];
    return value;
}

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
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[m_bytes[i] >> 4];
        text += digits[m_bytes[i] & 0x0F];
    }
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
        const int value = hexDigitValue(c);
        if (value < 0 || digitCount >= 32)
            return std::nullopt;
        uint8_t& byte = bytes[digitCount / 2];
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
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // SHA-1 over 16 bytes cannot fail short of allocation failure, and
    // handing out a predictable UUID then would be worse than throwing.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), nameSpace.m_bytes.data(), nameSpace.m_bytes.size()) != 1 ||
        EVP_DigestUpdate(context.get(), name.data(), name.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1 || digestLength < 16)
        throw std::bad_alloc();

    bytes_type bytes{};
    std::copy_n(digest, bytes.size(), bytes.begin());
    stampVersion(bytes, 5);
    return uuid(bytes);
}

} // namespace stdext
