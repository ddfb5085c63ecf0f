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
#include "world/attachedwidgetrecord.h"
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
UIMapPtr Client::findMapWidget()
{
    if (UIMapPtr widget = m_mapWidget.load())
        return widget;
    const UIWidgetPtr& root = g_ui.getRootWidget();
    if (!root)
        return nullptr;
    UIMapPtr widget = std::dynamic_pointer_cast<UIMap>(root->recursiveGetChildById(MapWidgetId));
    m_mapWidget.store(widget);
    return widget;
}

// Drops a destroyed widget and gives what stays cached.
UIMapPtr Client::liveMapWidget()
{
    UIMapPtr widget = m_mapWidget.load();
    // Only this widget is dropped: the map pool may have found a new one.
    if (widget && widget->isDestroyed()) {
        m_mapWidget.compare_exchange_strong(widget, nullptr);
        return nullptr;
    }
    return widget;
}

// The map widget hands its rect to its view, which then rebuilds what it
// must before the pools are recorded.
void Client::preLoad()
{
    liveMapWidget();
    if (!g_game.isOnline())
        return;
    const UIMapPtr widget = findMapWidget();
    if (!widget)
        return;
    widget->updateMapRect();
    widget->getMapView()->preLoad();
}

void Client::onTurnRecorded()
{
    g_attachedWidgets.applyPlacements();
}

void Client::draw(DrawPoolType type)
{
    if (type == DrawPoolType::FOREGROUND) {
        g_ui.render(type);
        if (!g_game.isOnline())
            m_mapWidget.store(nullptr);
        return;
    }
    if (!g_game.isOnline()) {
        m_mapWidget.store(nullptr);
        return;
    }
    // The widget is held while it records: Lua may destroy it meanwhile.
    UIMapPtr widget = liveMapWidget();
    if (!widget && type == DrawPoolType::MAP)
        widget = findMapWidget();
    if (!widget)
        return;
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
            const UIMapPtr widget = m_mapWidget.load();
            // Recorded with every map frame once the last is drawn: the pool
            // has no refresh rate of its own to wait for.
            return g_game.isOnline() && widget && widget->getMapView()->isDrawingLights() && pool &&
                   pool->isEnabled() && !pool->hasChanges();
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
    if (!m_mapWidget.load())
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
