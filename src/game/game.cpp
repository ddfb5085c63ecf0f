#include "game/game.h"
#include "core/global.h"
#include "game/gameconfig.h"

namespace
{
    Global<Game> s_game;
    Global<GameConfig> s_gameConfig;
}

constinit Game& g_game = s_game.object;
constinit GameConfig& g_gameConfig = s_gameConfig.object;
