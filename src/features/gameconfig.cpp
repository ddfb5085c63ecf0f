#include "features/gameconfig.h"

#include "core/global.h"

namespace
{
    Global<GameConfig> s_gameConfig;
}

constinit GameConfig& g_gameConfig = s_gameConfig.object;
