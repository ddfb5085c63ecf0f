#pragma once

#include <cstdint>

// The game session. Until a client version is set no feature is on and no
// game is being played.
class Game
{
public:
    uint16_t getClientVersion() const { return m_clientVersion; }
    // No feature is set before a client version is.
    bool getFeature(int) const { return false; }
    bool isOnline() const { return m_online; }

private:
    uint16_t m_clientVersion{0};
    bool m_online{false};
};

extern Game& g_game;
