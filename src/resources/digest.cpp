/*
 * Computes MD5 and SHA-256 through OpenSSL's EVP interface and writes them as hex text. The length
 * of the expected digest alone decides which algorithm a comparison uses.
 */
#include "resources/digest.h"

#include <memory>

#include <openssl/evp.h>

#include "stdext/string.h"

namespace resources {

namespace {

std::string hexDigest(std::string_view data, const EVP_MD* algorithm)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, algorithm, nullptr) != 1)
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte goes first: 0x3A becomes "3" and then "a".
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0x0F]);
    }
    return text;
}

} // namespace

std::string md5Hex(std::string_view data)
{
    return hexDigest(data, EVP_md5());
}

std::string sha256Hex(std::string_view data)
{
    return hexDigest(data, EVP_sha256());
}

bool matchesDigest(std::string_view data, std::string_view expectedHex)
{
    std::string actual;
    if (expectedHex.size() == 32)
        actual = md5Hex(data);
    else if (expectedHex.size() == 64)
        actual = sha256Hex(data);
    // An empty result means an unsupported length or a failed digest; without this test, an empty
    // expected text would count as a match.
    return !actual.empty() && actual == stdext::tolower(expectedHex);
}

} // namespace resources
