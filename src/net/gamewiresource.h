#pragma once

#include <cstdint>
#include <string>

// What the network layer reads of the game: the client version, which
// selects the frame format and the body start of every message, and the
// world name sent before a login. The game's features layer installs it;
// without it both read as empty (0 and "").
namespace gamewire {

using ClientVersionSource = uint16_t (*)();
using WorldNameSource = std::string (*)();

void setSources(ClientVersionSource clientVersion, WorldNameSource worldName);

uint16_t clientVersion();
std::string worldName();

// The first client version whose frames carry a block count and padding count.
constexpr uint16_t BlockFramesVersion = 1405;
// The first client version that sends the world name before framing.
constexpr uint16_t WorldNameLineVersion = 1200;

} // namespace gamewire
