/*
 * Computes MD5 digests through OpenSSL's EVP interface, for bytes given piece by piece or for a
 * whole file streamed through a buffer.
 */
#include "launcher/updater/md5.h"

#include <vector>

#include <openssl/evp.h>

#include "launcher/updater/files.h"

namespace vask {

Md5::Md5() : m_context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_md5(), nullptr);
}

Md5::~Md5()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void Md5::update(const void* data, size_t size)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, size);
}

std::string Md5::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), digest, &length);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

Error FileMD5(const std::string& path, std::string& digest)
{
    // Cleared first, so a failed read leaves an empty digest and not a stale one.
    digest.clear();
    Md5 md5;
    // Kept per thread: hashing many files allocates the 256 KiB once, and threads do not share it.
    thread_local std::vector<char> buffer(256 * 1024);
    if (Error error = readChunks(path, buffer.data(), buffer.size(), [&](const char* data, size_t size) { md5.update(data, size); }))
        return error;
    digest = md5.hex();
    return {};
}

} // namespace vask
