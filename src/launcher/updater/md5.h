#pragma once

// MD5 digests as 32 lower-case hexadecimal digits.

#include <string>

#include "launcher/updater/error.h"

namespace vask {

class Md5
{
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const void* data, size_t size);
    // The digest of everything given; the object is spent afterwards.
    std::string hex();

private:
    void* m_context;
};

// The digest of the whole file; open and read failures are returned.
Error FileMD5(const std::string& path, std::string& digest);

} // namespace vask
