#pragma once

#include <cstdint>

// The client's message modes (0 to 56) and their wire values, which changed
// with the protocol version. One table for the process, rebuilt for each
// protocol version; 255 stands for what has no translation.
namespace messagemodes {

constexpr uint8_t LastMode = 56;
constexpr uint8_t Untranslatable = 255;

void buildMessageModeTable(uint16_t protocolVersion);
uint8_t translateMessageModeToServer(uint8_t mode);
// The lowest mode sent as that value.
uint8_t translateMessageModeFromServer(uint8_t value);

} // namespace messagemodes
