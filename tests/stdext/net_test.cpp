/*
 * Checks IPv4 conversion, the listing of subnet addresses and URL splitting. Addresses are numbers
 * with the first octet in the lowest byte, and the subnet tests use the two conversions to keep
 * their expectations readable. Each function reports bad input differently: string_to_ip throws,
 * listSubnetAddresses returns an empty list with an optional error text, and parse_url returns
 * empty fields.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "stdext/net.h"

TEST(Net, StringToIpAndBack)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"127.0.0.1", 0x0100007Fu},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"0.0.0.0", 0u},
        {"10.0.0.1", 0x0100000Au},
        {"192.168.1.77", 0x4D01A8C0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stdext::string_to_ip(c.text), c.value) << c.text;
        EXPECT_EQ(stdext::ip_to_string(c.value), c.text);
    }

    using namespace std::string_literals;
    // The s suffix keeps the characters after the embedded zero; a plain C string would end there
    // and pass as the valid 1.2.3.4.
    for (const std::string& bad : {"localhost"s, ""s, "1.2.3"s, "256.1.1.1"s, "1.2.3.4 "s, "1.2.3.4\0x"s}) {
        try {
            stdext::string_to_ip(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EINVAL) << bad;
            EXPECT_STREQ(e.what(), "Invalid argument") << bad;
        }
    }
}

TEST(Net, ListSubnetAddresses)
{
    const uint32_t address = stdext::string_to_ip("192.168.1.77");

    // Of the 256 addresses, those ending in 0 and 255 are left out.
    const auto class24 = stdext::listSubnetAddresses(address, 24);
    ASSERT_EQ(class24.size(), 254u);
    EXPECT_EQ(stdext::ip_to_string(class24.front()), "192.168.1.1");
    EXPECT_EQ(stdext::ip_to_string(class24.back()), "192.168.1.254");

    std::vector<std::string> class30;
    for (const uint32_t ip : stdext::listSubnetAddresses(address, 30))
        class30.push_back(stdext::ip_to_string(ip));
    // A /30 block holds four addresses, and 77 falls in the one starting at 76. All four are
    // listed, as none ends in 0 or 255.
    EXPECT_EQ(class30, (std::vector<std::string>{"192.168.1.76", "192.168.1.77", "192.168.1.78", "192.168.1.79"}));

    // From prefix 32 upwards the result is the address itself, even though its last octet 255
    // would be left out of a larger subnet.
    const uint32_t broadcast = stdext::string_to_ip("10.0.0.255");
    for (const uint8_t prefix : {uint8_t(32), uint8_t(33), uint8_t(255)})
        EXPECT_EQ(stdext::listSubnetAddresses(broadcast, prefix), std::vector<uint32_t>{broadcast});

    // Only last octets 0 and 255 are left out, not every subnet's first and last address.
    const auto class16 = stdext::listSubnetAddresses(address, 16);
    EXPECT_EQ(class16.size(), 256u * 254u);
    EXPECT_EQ(stdext::ip_to_string(class16.front()), "192.168.0.1");
    EXPECT_EQ(stdext::ip_to_string(class16.back()), "192.168.255.254");
}

TEST(Net, ListSubnetAddressesRefusesHugeLists)
{
    for (const uint8_t prefix : {uint8_t(0), uint8_t(1), uint8_t(8), uint8_t(15)}) {
        std::string error;
        EXPECT_TRUE(stdext::listSubnetAddresses(stdext::string_to_ip("10.1.2.3"), prefix, &error).empty()) << int(prefix);
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the message open.
        EXPECT_EQ(error.rfind(fmt::format("listSubnetAddresses: prefix length {} would list ", prefix), 0), 0u) << error;
    }
    std::string error;
    // 16 is accepted where 15 is refused, and a successful call leaves the error text empty.
    EXPECT_EQ(stdext::listSubnetAddresses(stdext::string_to_ip("10.1.2.3"), 16, &error).size(), 256u * 254u);
    EXPECT_EQ(error, "");
}

TEST(Net, ParseUrl)
{
    // Expected {} means all four fields are empty. Without a scheme, http is assumed. The default
    // port is 443 for https and wss and 80 otherwise, and the comparison is case-sensitive, so
    // "HTTPS" gets 80. A slash after the host is required, and "://" behind that slash is part of
    // the path. Blanks are allowed in the path but not in the host, and a line break is refused.
    const struct {
        const char* url;
        stdext::ParsedUrl expected;
    } cases[] = {
        {"https://server/a?b=1", {"https", "server", "443", "/a?b=1"}},
        {"ws://server:8080/", {"ws", "server", "8080", "/"}},
        {"wss://chat.example/live", {"wss", "chat.example", "443", "/live"}},
        {"host/", {"http", "host", "80", "/"}},
        {"HTTPS://server/x", {"HTTPS", "server", "80", "/x"}},
        {"http://10.0.0.1:7171/login.php", {"http", "10.0.0.1", "7171", "/login.php"}},
        {"host/path with blanks", {"http", "host", "80", "/path with blanks"}},
        {"host/a://b", {"http", "host", "80", "/a://b"}},
        {"https://server", {}},
        {"server", {}},
        {"ftp://server/x", {}},
        {"wwwwww://server/x", {}},
        {"host:abc/x", {}},
        {"host:/x", {}},
        {"my host/x", {}},
        {"https://server/a\nb", {}},
        {"", {}},
        {"://server/x", {}},
    };
    for (const auto& c : cases) {
        const auto parsed = stdext::parse_url(c.url);
        EXPECT_EQ(parsed.protocol, c.expected.protocol) << c.url;
        EXPECT_EQ(parsed.domain, c.expected.domain) << c.url;
        EXPECT_EQ(parsed.port, c.expected.port) << c.url;
        EXPECT_EQ(parsed.query, c.expected.query) << c.url;
    }
}
