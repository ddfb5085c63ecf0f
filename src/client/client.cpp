#include "client/client.h"

#include "core/global.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "sound/soundcatalogue.h"
#include "things/spriteappearances.h"
#include "things/spritemanager.h"
#include "things/texturebuildmode.h"
#include "things/thingtypemanager.h"
#include "ui/uimanager.h"

namespace
{
    Global<Client> s_client;
}

constinit Client& g_client = s_client.object;

// The map, the minimap and the game's session state arrive with their own
// subsystems; their steps go where the comments stand.
void Client::init(std::vector<std::string>&)
{
    if (m_luaApiRegistration)
        m_luaApiRegistration();
    GameFeatures::installNetworkSources();
    SoundCatalogue::setClientVersionSource([] { return g_game.getClientVersion(); });
    g_gameConfig.init();
    // map, minimap, game state
    g_shaders.init();
    g_things.init();
}

void Client::terminate()
{
    // game state, map, minimap
    g_things.terminate();
    g_sprites.unload();
    g_spriteAppearances.clear();
    g_shaders.clear();
    // paperdolls
    g_gameConfig.terminate();
}

// No game map widget exists to prepare.
void Client::preLoad() {}

void Client::draw(DrawPoolType type)
{
    if (type == DrawPoolType::FOREGROUND)
        g_ui.render(type);
}

bool Client::canDraw(DrawPoolType type) const
{
    switch (type) {
        case DrawPoolType::FOREGROUND: {
            const DrawPool* pool = g_drawPool.get(type);
            return pool && pool->isReadyToRecord();
        }
        case DrawPoolType::MAP:
            return g_game.isOnline();
        case DrawPoolType::CREATURE_INFORMATION:
        case DrawPoolType::FOREGROUND_MAP: {
            const DrawPool* pool = g_drawPool.get(type);
            return g_game.isOnline() && pool && pool->isReadyToRecord();
        }
        default:
            // Lights need a game map widget that draws them; none exists yet.
            return false;
    }
}

bool Client::isLoadingAsyncTexture()
{
    return texturebuildmode::isAsyncRequired();
}

bool Client::isAsyncTextureRequired()
{
    return isLoadingAsyncTexture();
}

// The sprite readers follow the new mode: one stream per thread slot, or
// the whole file in memory.
void Client::onLoadingAsyncTextureChange(bool loadingAsync)
{
    texturebuildmode::setAsyncSetting(loadingAsync);
    g_sprites.reloadStreams();
}

// Nothing is written while no game map is shown.
void Client::doMapScreenshot(std::string) {}
