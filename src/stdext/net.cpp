/*
 * Converts IPv4 addresses between text and 32-bit values, lists the hosts of a subnet, and splits
 * URLs into their parts. Address values keep network order in memory, so subnet arithmetic swaps
 * them to host order and swaps each result back. The URL parser moves one position from scheme to
 * host, port and path, and gives up with empty fields at the first mismatch.
 */
#include "stdext/net.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <asio/error.hpp>
#include <asio/ip/address_v4.hpp>
#include <fmt/format.h>

namespace stdext {

namespace {

constexpr uint64_t MaxSubnetAddresses = 65536;

uint32_t swapBytes(uint32_t value)
{
    return __builtin_bswap32(value);
}

bool isSchemeChar(char c)
{
    switch (c) {
        case 'h': case 't': case 'p': case 's': case 'w':
        case 'H': case 'T': case 'P': case 'S': case 'W':
            return true;
        default:
            return false;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

uint32_t string_to_ip(std::string_view text)
{
    // The system parser stops at a zero byte; the text must not.
    if (text.find('\0') != std::string_view::npos)
        throw std::system_error(asio::error::make_error_code(asio::error::invalid_argument));
    std::error_code ec;
    const auto address = asio::ip::make_address_v4(std::string(text), ec);
    if (ec)
        throw std::system_error(ec);
    const auto bytes = address.to_bytes();
    uint32_t value;
    std::memcpy(&value, bytes.data(), sizeof(value));
    return value;
}

std::string ip_to_string(uint32_t address)
{
    asio::ip::address_v4::bytes_type bytes;
    std::memcpy(bytes.data(), &address, sizeof(address));
    return asio::ip::address_v4(bytes).to_string();
}

std::vector<uint32_t> listSubnetAddresses(uint32_t address, uint8_t prefix, std::string* error)
{
    // Also keeps the shifts below in range, since shifting a 32-bit value by 32 is undefined.
    if (prefix >= 32)
        return {address};

    // Needs 64 bits: prefix 0 gives 4294967296. The limit is tested before memory is reserved, and
    // prefix 16, with exactly 65536, is the shortest that passes.
    const uint64_t count = uint64_t(1) << (32 - prefix);
    if (count > MaxSubnetAddresses) {
        if (error)
            *error = fmt::format("listSubnetAddresses: prefix length {} would list {} addresses, at most {} are allowed",
                                 prefix, count, MaxSubnetAddresses);
        return {};
    }

    const uint32_t hostMask = UINT32_MAX >> prefix;
    const uint32_t network = swapBytes(address) & ~hostMask;
    std::vector<uint32_t> result;
    result.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t candidate = swapBytes(network | static_cast<uint32_t>(i));
        // In network order the last octet is the top byte. Prefix 24 thus lists 254 addresses,
        // from .1 to .254.
        const uint32_t lastOctet = candidate >> 24;
        if (lastOctet != 0 && lastOctet != 0xFF)
            result.push_back(candidate);
    }
    return result;
}

ParsedUrl parse_url(std::string_view url)
{
    size_t pos = 0;
    std::string_view scheme;
    const size_t separator = url.find("://");
    if (separator != std::string_view::npos && separator >= 2 && separator <= 5 &&
        std::all_of(url.begin(), url.begin() + separator, isSchemeChar)) {
        scheme = url.substr(0, separator);
        pos = separator + 3;
    }

    const size_t hostEnd = url.find_first_of("/ :", pos);
    if (hostEnd == std::string_view::npos || hostEnd == pos || url[hostEnd] == ' ')
        return {};
    const std::string_view host = url.substr(pos, hostEnd - pos);

    pos = hostEnd;
    std::string_view port;
    if (url[pos] == ':') {
        size_t end = pos + 1;
        while (end < url.size() && isDigit(url[end]))
            ++end;
        if (end == pos + 1)
            return {};
        port = url.substr(pos + 1, end - pos - 1);
        pos = end;
    }

    // The path runs to the end and, like a regular expression's ".", holds no line break.
    if (pos >= url.size() || url[pos] != '/')
        return {};
    const std::string_view path = url.substr(pos);
    if (path.find_first_of("\r\n") != std::string_view::npos)
        return {};

    ParsedUrl result;
    result.protocol = scheme.empty() ? "http" : std::string(scheme);
    result.domain = host;
    if (!port.empty())
        result.port = port;
    else
        result.port = (result.protocol == "https" || result.protocol == "wss") ? "443" : "80";
    result.query = path;
    return result;
}

} // namespace stdext
