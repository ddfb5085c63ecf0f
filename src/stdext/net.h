#pragma once

// IPv4 addresses and URLs. An address value holds the four octets in network
// order in memory: on this little-endian target the first octet is the least
// significant byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// Throws std::system_error (invalid argument) for text that is not an IPv4 address.
uint32_t string_to_ip(std::string_view text);
std::string ip_to_string(uint32_t address);

// Host addresses of the subnet, leaving out those whose last octet is 0 or
// 255. A prefix of 32 or more gives the address alone; a prefix that would
// list more than 65,536 addresses gives nothing and says why in `error`.
std::vector<uint32_t> listSubnetAddresses(uint32_t address, uint8_t prefix, std::string* error = nullptr);

struct ParsedUrl
{
    std::string protocol;
    std::string domain;
    std::string port;
    std::string query;
};

// [scheme "://"] host [":" port] "/" [path]; a text of another shape gives four
// empty fields. The scheme defaults to http, the port to 443 for https and
// wss, else 80.
ParsedUrl parse_url(std::string_view url);

} // namespace stdext
