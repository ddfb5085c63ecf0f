// The local player's walking and the session: what its steps ask of the
// game, and the server's refusal of a step.
#include "game/game.h"
#include "world/localplayer.h"
#include "world/walkposter.h"

void Game::installWalkPoster()
{
    g_walkPoster.walkMaxSteps = [] { return g_game.getWalkMaxSteps(); };
    g_walkPoster.ping = [] { return g_game.getPing(); };
    g_walkPoster.stop = [] { g_game.stop(); };
    g_walkPoster.autoWalk = [](const std::vector<Kvn::Direction>& path, const Position& start) {
        g_game.autoWalk(path, start);
    };
    // The map data after a step no longer measures the step's answer.
    g_walkPoster.predictionsDropped = [] { g_game.m_mapUpdateLatency = 0; };
}

void Game::processWalkCancel(Kvn::Direction direction)
{
    if (m_localPlayer)
        m_localPlayer->cancelWalk(direction);
}
