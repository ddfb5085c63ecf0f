#include "stdext/demangle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <cxxabi.h>

namespace stdext {

namespace {

constexpr size_t BufferSize = 1024;

// __cxa_demangle may grow its output buffer with realloc, so it gets its own
// malloc'd one, kept per thread so that later calls allocate nothing.
struct DemangleBuffers
{
    ~DemangleBuffers() { std::free(scratch); }

    char* scratch = nullptr;
    size_t scratchSize = 0;
    char result[BufferSize] = {};
};

} // namespace

const char* demangleName(const char* name)
{
    thread_local DemangleBuffers buffers;
    int status = 0;
    size_t length = buffers.scratchSize;
    char* demangled = abi::__cxa_demangle(name, buffers.scratch, &length, &status);
    const char* source = name;
    if (status == 0 && demangled) {
        buffers.scratch = demangled;
        buffers.scratchSize = length;
        source = demangled;
    }
    const size_t size = std::min(std::strlen(source), BufferSize - 1);
    std::memcpy(buffers.result, source, size);
    buffers.result[size] = '\0';
    return buffers.result;
}

std::string demangleClassName(const char* name)
{
    std::string_view readable = demangleName(name);
    for (const std::string_view keyword : {std::string_view("class "), std::string_view("struct ")}) {
        if (readable.substr(0, keyword.size()) == keyword) {
            readable.remove_prefix(keyword.size());
            break;
        }
    }
    return std::string(readable);
}

} // namespace stdext
