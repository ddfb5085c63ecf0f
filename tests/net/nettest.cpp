/*
 * Feeds gamewire's client version and world name from two variables that the tests set, and turns
 * bytes into hex text and back. The sources read the variables at each call, so installing them
 * again changes nothing.
 */
#include "nettest.h"

#include <fmt/format.h>

#include "net/gamewiresource.h"

namespace {

uint16_t s_clientVersion = 0;
std::string s_worldName;

void install()
{
    gamewire::setSources([] { return s_clientVersion; }, [] { return s_worldName; });
}

}

void nettest::setClientVersion(uint16_t version)
{
    install();
    s_clientVersion = version;
}

void nettest::setWorldName(const std::string& name)
{
    install();
    s_worldName = name;
}

std::string nettest::bytes(const std::string& hex)
{
    std::string out;
    std::string digits;
    for (char c : hex) {
        if (c == ' ')
            continue;
        digits.push_back(c);
        // A single digit left over at the end gives no byte.
        if (digits.size() == 2) {
            out.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

std::string nettest::hex(const std::string& bytes)
{
    std::string out;
    // Unsigned, so that 0xff is formatted as ff and not as a negative number.
    for (unsigned char c : bytes)
        out += fmt::format("{}{:02x}", out.empty() ? "" : " ", c);
    return out;
}
