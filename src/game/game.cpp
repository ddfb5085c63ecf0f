#include "game/game.h"

#include "core/global.h"
#include "stdext/exception.h"

namespace
{
    Global<Game> s_game;

    // A version that would change is refused while a game is played.
    void checkOffline(bool online, const char* kind)
    {
        if (online)
            throw stdext::exception("Unable to change {} version while online", kind);
    }
}

constinit Game& g_game = s_game.object;

void Game::setClientVersion(uint16_t version)
{
    if (version != getClientVersion()) {
        checkOffline(m_online, "client");
        g_gameFeatures.setClientVersion(version);
    }
}

void Game::setProtocolVersion(uint16_t version)
{
    if (version != getProtocolVersion()) {
        checkOffline(m_online, "protocol");
        g_gameFeatures.setProtocolVersion(version);
    }
}
