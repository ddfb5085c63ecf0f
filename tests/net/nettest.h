#pragma once

// The network tests' client version: the game layers are above the
// network, so the tests install their own source.

#include <cstdint>
#include <string>

namespace nettest {

// Installs the source on first use.
void setClientVersion(uint16_t version);
void setWorldName(const std::string& name);

// Bytes written as hex pairs, blanks ignored: "0a 0b" -> "\x0a\x0b".
std::string bytes(const std::string& hex);
std::string hex(const std::string& bytes);

} // namespace nettest
