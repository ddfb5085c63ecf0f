/*
 * Builds the Lua classes for the widgets that show game content: items, effects, missiles,
 * sprites, creatures, the map, the minimap and progress rectangles, plus the map's anchor layout.
 * Each widget function works in two steps, first making a class table under its Lua base and then
 * filling it with rows that pair a script name with a C++ member. The bases UIWidget and
 * UIAnchorLayout are not registered here and must exist beforehand. The widget classes are
 * siblings under UIWidget, so a row added to one is not seen by the others.
 */
#include "luaapi/clientregistrations.h"

#include "graphics/paintershaderprogram.h"
#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "view/uicreature.h"
#include "view/uieffect.h"
#include "view/uiitem.h"
#include "view/uimap.h"
#include "view/uimapanchorlayout.h"
#include "view/uiminimap.h"
#include "view/uimissile.h"
#include "view/uiprogressrect.h"
#include "view/uisprite.h"
#include "world/creature.h"
#include "world/effect.h"
#include "world/item.h"
#include "world/luapositioncasts.h"
#include "world/missile.h"
#include "world/outfitluacasts.h"
#include "world/tile.h"

void luaapi::registerItemWidgetClass()
{
    // The name is given here as text, while the binding below is given only the C++ type, so this
    // string has to stay spelled like the type for both to reach one table.
    g_lua.registerClass("UIItem", "UIWidget");
    // create returns a shared pointer, so a new widget stays alive for as long as either Lua or
    // the C++ side holds it. Count and subtype have separate rows, and getItemCountOrSubType is a
    // third reader with its own member, so a change to one of them should be checked against the
    // others.
    g_lua.bindClassFunctions<UIItem>({
        {"create", [] { return std::make_shared<UIItem>(); }},
        {"setItemId", &UIItem::setItemId},
        {"setItemCount", &UIItem::setItemCount},
        {"setItemSubType", &UIItem::setItemSubType},
        {"setItemVisible", &UIItem::setItemVisible},
        {"setItem", &UIItem::setItem},
        {"setVirtual", &UIItem::setVirtual},
        {"setShowCount", &UIItem::setShowCount},
        {"setDisplayCount", &UIItem::setDisplayCount},
        {"clearItem", &UIItem::clearItem},
        {"getItemId", &UIItem::getItemId},
        {"getItemCount", &UIItem::getItemCount},
        {"getItemSubType", &UIItem::getItemSubType},
        {"getItemCountOrSubType", &UIItem::getItemCountOrSubType},
        {"getItem", &UIItem::getItem},
        {"isVirtual", &UIItem::isVirtual},
        {"isItemVisible", &UIItem::isItemVisible},
        {"setFlipDirection", &UIItem::setFlipDirection},
        {"getFlipDirection", &UIItem::getFlipDirection},
    });
}

void luaapi::registerEffectWidgetClass()
{
    g_lua.registerClass("UIEffect", "UIWidget");
    // These rows follow the pattern of UIItem: an id, a whole object, a visibility switch and a
    // virtual flag. setVirtual and isVirtual are bound again here because UIEffect inherits from
    // UIWidget and not from UIItem.
    g_lua.bindClassFunctions<UIEffect>({
        {"create", [] { return std::make_shared<UIEffect>(); }},
        {"setEffectId", &UIEffect::setEffectId},
        {"setEffectVisible", &UIEffect::setEffectVisible},
        {"setEffect", &UIEffect::setEffect},
        {"setVirtual", &UIEffect::setVirtual},
        {"clearEffect", &UIEffect::clearEffect},
        {"getEffectId", &UIEffect::getEffectId},
        {"getEffect", &UIEffect::getEffect},
        {"isVirtual", &UIEffect::isVirtual},
        {"isEffectVisible", &UIEffect::isEffectVisible},
    });
}

void luaapi::registerMissileWidgetClass()
{
    g_lua.registerClass("UIMissile", "UIWidget");
    // The rows match those of UIEffect one for one, with setDirection and getDirection added. A
    // change to the shared pattern has to be made in both lists, since neither class inherits from
    // the other.
    g_lua.bindClassFunctions<UIMissile>({
        {"create", [] { return std::make_shared<UIMissile>(); }},
        {"setMissileId", &UIMissile::setMissileId},
        {"setMissileVisible", &UIMissile::setMissileVisible},
        {"setMissile", &UIMissile::setMissile},
        {"setVirtual", &UIMissile::setVirtual},
        {"clearMissile", &UIMissile::clearMissile},
        {"getMissileId", &UIMissile::getMissileId},
        {"getMissile", &UIMissile::getMissile},
        {"isVirtual", &UIMissile::isVirtual},
        {"isMissileVisible", &UIMissile::isMissileVisible},
        {"setDirection", &UIMissile::setDirection},
        {"getDirection", &UIMissile::getDirection},
    });
}

void luaapi::registerSpriteWidgetClass()
{
    g_lua.registerClass("UISprite", "UIWidget");
    // Unlike the item, effect and missile widgets, this one is driven by an id alone, with no row
    // that takes or returns a sprite object. The colour can be set but not read back from Lua, so
    // a script that needs it later must remember it.
    g_lua.bindClassFunctions<UISprite>({
        {"create", [] { return std::make_shared<UISprite>(); }},
        {"setSpriteId", &UISprite::setSpriteId},
        {"clearSprite", &UISprite::clearSprite},
        {"getSpriteId", &UISprite::getSpriteId},
        {"setSpriteColor", &UISprite::setSpriteColor},
        {"hasSprite", &UISprite::hasSprite},
    });
}

void luaapi::registerCreatureWidgetClass()
{
    g_lua.registerClass("UICreature", "UIWidget");
    // The widget can be given either a creature or an outfit, but only the creature has a getter,
    // so a script cannot ask for the outfit it set. The reader for setCenter is isCentered.
    g_lua.bindClassFunctions<UICreature>({
        {"create", [] { return std::make_shared<UICreature>(); }},
        {"setCreature", &UICreature::setCreature},
        {"setOutfit", &UICreature::setOutfit},
        {"setCreatureSize", &UICreature::setCreatureSize},
        {"getCreature", &UICreature::getCreature},
        {"getCreatureSize", &UICreature::getCreatureSize},
        {"getDirection", &UICreature::getDirection},
        {"setDirection", &UICreature::setDirection},
        {"setCenter", &UICreature::setCenter},
        {"isCentered", &UICreature::isCentered},
    });
}

void luaapi::registerMapWidgetClass()
{
    // UIMap is the on-screen view and is separate from the g_map singleton. Names such as getTile
    // and getSpectators exist in both tables and lead to different C++ members.
    g_lua.registerClass("UIMap", "UIWidget");
    // Not every setter has a reader: floor fading, harmony, target highlighting, cursor
    // animations, the viewport edge, the crosshair, anti-aliasing and shadow intensity are
    // write-only from Lua. The readers also vary in form, for example isLimitVisibleRangeEnabled
    // beside isLimitedVisibleDimension, so look a name up here before using it in a script.
    g_lua.bindClassFunctions<UIMap>({
        {"create", [] { return std::make_shared<UIMap>(); }},
        {"setZoom", &UIMap::setZoom},
        {"zoomIn", &UIMap::zoomIn},
        {"zoomOut", &UIMap::zoomOut},
        {"getZoom", &UIMap::getZoom},
        {"setMaxZoomIn", &UIMap::setMaxZoomIn},
        {"getMaxZoomIn", &UIMap::getMaxZoomIn},
        {"setMaxZoomOut", &UIMap::setMaxZoomOut},
        {"getMaxZoomOut", &UIMap::getMaxZoomOut},
        {"setVisibleDimension", &UIMap::setVisibleDimension},
        {"getVisibleDimension", &UIMap::getVisibleDimension},
        {"setKeepAspectRatio", &UIMap::setKeepAspectRatio},
        {"isKeepAspectRatioEnabled", &UIMap::isKeepAspectRatioEnabled},
        {"setLimitVisibleRange", &UIMap::setLimitVisibleRange},
        {"isLimitVisibleRangeEnabled", &UIMap::isLimitVisibleRangeEnabled},
        {"setLimitVisibleDimension", &UIMap::setLimitVisibleDimension},
        {"isLimitedVisibleDimension", &UIMap::isLimitedVisibleDimension},
        {"movePixels", &UIMap::movePixels},
        {"followCreature", &UIMap::followCreature},
        {"getFollowingCreature", &UIMap::getFollowingCreature},
        {"setCameraPosition", &UIMap::setCameraPosition},
        {"getCameraPosition", &UIMap::getCameraPosition},
        {"lockVisibleFloor", &UIMap::lockVisibleFloor},
        {"unlockVisibleFloor", &UIMap::unlockVisibleFloor},
        {"setFloorViewMode", &UIMap::setFloorViewMode},
        {"getFloorViewMode", &UIMap::getFloorViewMode},
        {"setFloorFading", &UIMap::setFloorFading},
        {"isInRange", &UIMap::isInRange},
        {"getPosition", &UIMap::getPosition},
        {"getTile", &UIMap::getTile},
        {"getSpectators", &UIMap::getSpectators},
        {"getSightSpectators", &UIMap::getSightSpectators},
        {"clearTiles", &UIMap::clearTiles},
        {"setDrawNames", &UIMap::setDrawNames},
        {"isDrawingNames", &UIMap::isDrawingNames},
        {"setDrawHealthBars", &UIMap::setDrawHealthBars},
        {"isDrawingHealthBars", &UIMap::isDrawingHealthBars},
        {"setDrawManaBar", &UIMap::setDrawManaBar},
        {"isDrawingManaBar", &UIMap::isDrawingManaBar},
        {"setDrawHarmony", &UIMap::setDrawHarmony},
        {"setDrawHighlightTarget", &UIMap::setDrawHighlightTarget},
        {"setCursorAnimations", &UIMap::setCursorAnimations},
        {"setDrawLights", &UIMap::setDrawLights},
        {"isDrawingLights", &UIMap::isDrawingLights},
        {"setDrawViewportEdge", &UIMap::setDrawViewportEdge},
        {"setCrosshairTexture", &UIMap::setCrosshairTexture},
        {"setAntiAliasingMode", &UIMap::setAntiAliasingMode},
        {"setShader", &UIMap::setShader},
        {"getShader", &UIMap::getShader},
        {"getNextShader", &UIMap::getNextShader},
        {"isSwitchingShader", &UIMap::isSwitchingShader},
        {"setMinimumAmbientLight", &UIMap::setMinimumAmbientLight},
        {"getMinimumAmbientLight", &UIMap::getMinimumAmbientLight},
        {"setShadowFloorIntensity", &UIMap::setShadowFloorIntensity},
        {"drawSelf", &UIMap::drawSelf},
    });
}

void luaapi::registerMinimapWidgetClass()
{
    // The Lua base is UIWidget and not UIMap, so zoom and camera functions with the same names as
    // the map's are bound again below, to UIMinimap's own members.
    g_lua.registerClass("UIMinimap", "UIWidget");
    // These rows act on one widget's view. Loading and saving the minimap's data belongs to the
    // g_minimap singleton, which registerMinimapSingleton binds.
    g_lua.bindClassFunctions<UIMinimap>({
        {"create", [] { return std::make_shared<UIMinimap>(); }},
        {"zoomIn", &UIMinimap::zoomIn},
        {"zoomOut", &UIMinimap::zoomOut},
        {"setZoom", &UIMinimap::setZoom},
        {"setMixZoom", &UIMinimap::setMinZoom},
        {"setMaxZoom", &UIMinimap::setMaxZoom},
        {"getMinZoom", &UIMinimap::getMinZoom},
        {"getMaxZoom", &UIMinimap::getMaxZoom},
        {"getZoom", &UIMinimap::getZoom},
        {"getScale", &UIMinimap::getScale},
        {"setCameraPosition", &UIMinimap::setCameraPosition},
        {"getCameraPosition", &UIMinimap::getCameraPosition},
        {"floorUp", &UIMinimap::floorUp},
        {"floorDown", &UIMinimap::floorDown},
        {"getTilePoint", &UIMinimap::getTilePoint},
        {"getTilePosition", &UIMinimap::getTilePosition},
        {"getTileRect", &UIMinimap::getTileRect},
        {"anchorPosition", &UIMinimap::anchorPosition},
        {"fillPosition", &UIMinimap::fillPosition},
        {"centerInPosition", &UIMinimap::centerInPosition},
    });
}

void luaapi::registerProgressRectClass()
{
    g_lua.registerClass("UIProgressRect", "UIWidget");
    // Percent and duration can be both set and read, while showTime and showProgress have no
    // matching reader here.
    g_lua.bindClassFunctions<UIProgressRect>({
        {"create", [] { return std::make_shared<UIProgressRect>(); }},
        {"setPercent", &UIProgressRect::setPercent},
        {"getPercent", &UIProgressRect::getPercent},
        {"setDuration", &UIProgressRect::setDuration},
        {"getDuration", &UIProgressRect::getDuration},
        {"start", &UIProgressRect::start},
        {"stop", &UIProgressRect::stop},
        {"showTime", &UIProgressRect::showTime},
        {"showProgress", &UIProgressRect::showProgress},
        {"getTimeElapsed", &UIProgressRect::getTimeElapsed},
    });
}

void luaapi::registerMapAnchorLayoutClass()
{
    // Only the class and its base are declared, with no rows of its own. Scripts therefore get no
    // create for it here, and what they can call on such a layout comes from UIAnchorLayout, which
    // must already be registered.
    g_lua.registerClass("UIMapAnchorLayout", "UIAnchorLayout");
}
