#include "client/client.h"

#include "core/global.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/shadermanager.h"
#include "sound/soundcatalogue.h"
#include "things/spriteappearances.h"
#include "things/spritemanager.h"
#include "things/texturebuildmode.h"
#include "things/thingtypemanager.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "view/uimap.h"
#include "events/eventdispatcher.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/worldlookups.h"

namespace
{
    Global<Client> s_client;
}

constinit Client& g_client = s_client.object;

void Client::init(std::vector<std::string>&)
{
    if (m_luaApiRegistration)
        m_luaApiRegistration();
    GameFeatures::installNetworkSources();
    SoundCatalogue::setClientVersionSource([] { return g_game.getClientVersion(); });
    g_gameConfig.init();
    g_worldLookups.localPlayer = [] { return g_game.getLocalPlayer(); };
    g_worldLookups.typing = [](bool typing) { g_game.sendTyping(typing); };
    g_map.init();
    g_minimap.init();
    g_game.resetGameStates();
    g_shaders.init();
    g_things.init();
}

void Client::terminate()
{
    g_game.processDisconnect();
    g_map.clean();
    g_minimap.terminate();
    g_things.terminate();
    g_sprites.unload();
    g_spriteAppearances.clear();
    g_shaders.clear();
    // paperdolls
    g_gameConfig.terminate();
}

// Only a map widget (UIMap) of that id shows the map.
void Client::findMapWidget()
{
    if (m_mapWidget)
        return;
    if (const UIWidgetPtr& root = g_ui.getRootWidget())
        m_mapWidget = std::dynamic_pointer_cast<UIMap>(root->recursiveGetChildById(MapWidgetId));
}

// The map widget hands its rect to its view, which then rebuilds what it
// must before the pools are recorded.
void Client::preLoad()
{
    if (m_mapWidget && m_mapWidget->isDestroyed())
        m_mapWidget = nullptr;
    if (!g_game.isOnline())
        return;
    findMapWidget();
    if (!m_mapWidget)
        return;
    m_mapWidget->updateMapRect();
    m_mapWidget->getMapView()->preLoad();
}

void Client::draw(DrawPoolType type)
{
    if (type == DrawPoolType::FOREGROUND) {
        g_ui.render(type);
        if (!g_game.isOnline())
            m_mapWidget = nullptr;
        return;
    }
    if (!g_game.isOnline()) {
        m_mapWidget = nullptr;
        return;
    }
    if (m_mapWidget && m_mapWidget->isDestroyed())
        m_mapWidget = nullptr;
    if (type == DrawPoolType::MAP)
        findMapWidget();
    if (!m_mapWidget)
        return;
    // The widget is held while it records: Lua may destroy it meanwhile.
    const UIMapPtr widget = m_mapWidget;
    // The foreground map runs the draw dispatcher's tasks first, then the
    // creature information is recorded before it.
    if (type == DrawPoolType::FOREGROUND_MAP) {
        g_drawDispatcher.poll();
        widget->draw(DrawPoolType::CREATURE_INFORMATION);
    }
    widget->draw(type);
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
        case DrawPoolType::LIGHT: {
            const DrawPool* pool = g_drawPool.get(type);
            return g_game.isOnline() && m_mapWidget && m_mapWidget->getMapView()->isDrawingLights() && pool &&
                   pool->isEnabled() && pool->isReadyToRecord();
        }
        default:
            return false;
    }
}

bool Client::isLoadingAsyncTexture()
{
    return texturebuildmode::isAsyncRequired();
}

// The protobuf catalogue's sprites are only read on the worker pool.
bool Client::isAsyncTextureRequired()
{
    return g_game.isUsingProtobuf();
}

// The sprite readers follow the new mode: one stream per thread slot, or
// the whole file in memory.
void Client::onLoadingAsyncTextureChange(bool loadingAsync)
{
    texturebuildmode::setAsyncSetting(loadingAsync);
    g_sprites.reloadStreams();
}

// Nothing is written while no game map is shown.
void Client::doMapScreenshot(std::string fileName)
{
    if (!m_mapWidget)
        return;
    const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
    if (!pool || !pool->hasFrameBuffer())
        return;
    if (fileName.empty())
        fileName = MapScreenshotFile;
    // The map's frame buffer keeps a border of sprites around the view.
    const auto border = static_cast<uint16_t>(3 * g_gameConfig.getSpriteSize());
    pool->getFrameBuffer()->doScreenshot(std::move(fileName), border, border);
}
