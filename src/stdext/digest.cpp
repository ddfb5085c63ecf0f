/*
 * Hashes byte strings through OpenSSL's one-shot EVP_Digest. The public functions choose the
 * algorithm, and the _hex ones encode the raw result as text.
 */
#include "stdext/digest.h"

#include <new>

#include <openssl/evp.h>

#include "stdext/math.h"
#include "stdext/string.h"

namespace stdext {

namespace {

std::string digest(std::string_view data, const EVP_MD* algorithm)
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), bytes, &length, algorithm, nullptr) != 1)
        throw std::bad_alloc();
    // The explicit length keeps zero bytes inside the digest and leaves out the unused end of the
    // buffer.
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

std::string md5(std::string_view data)
{
    return digest(data, EVP_md5());
}

std::string sha1(std::string_view data)
{
    return digest(data, EVP_sha1());
}

std::string sha256(std::string_view data)
{
    return digest(data, EVP_sha256());
}

std::string md5_hex(std::string_view data)
{
    return hex_encode(md5(data));
}

std::string sha256_hex(std::string_view data)
{
    return hex_encode(sha256(data));
}

bool matches_digest(std::string_view data, std::string_view expectedHex)
{
    // The length of the text alone selects the algorithm, so a 40-digit SHA-1 text gives false.
    if (expectedHex.size() == 32)
        return md5_hex(data) == tolower(expectedHex);
    if (expectedHex.size() == 64)
        return sha256_hex(data) == tolower(expectedHex);
    return false;
}

} // namespace stdext
