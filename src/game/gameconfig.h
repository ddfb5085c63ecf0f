#pragma once

#include <cstdint>

// Values of the game configuration; built-in defaults until it is loaded.
class GameConfig
{
public:
    uint8_t getSpriteSize() const { return m_spriteSize; }

private:
    uint8_t m_spriteSize{32};
};

extern GameConfig& g_gameConfig;
