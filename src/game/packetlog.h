#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "packet.log" in the current directory: one entry for every game message
// that failed to parse. It stops growing at MaxSize, which one log line
// says, so a server that sends broken messages cannot fill the disk.
namespace packetlog {

constexpr uintmax_t MaxSize = 10 * 1024 * 1024;

// Appends the entry unless the file cannot be opened or would pass MaxSize.
void append(std::string_view entry);

// Two upper-case hexadecimal digits and a blank per byte.
std::string hexBytes(const uint8_t* bytes, int count);

// Where the file lies; tests point it elsewhere.
void setPath(std::string path);

} // namespace packetlog
