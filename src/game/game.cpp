#include "game/game.h"
#include "game/gameconfig.h"

Game g_game;
GameConfig g_gameConfig;
