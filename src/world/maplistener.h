#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "world/declarations.h"
#include "world/position.h"

struct InputEvent;

// What happened to a tile, as the map tells its views.
enum class TileChange : uint8_t
{
    Added = 0,
    Removed = 1,
    Cleaned = 2
};

// A view of the map (the map view implements it): the map tells every
// registered one of each tile change, centre move and light change, and
// hands it the window's input events.
class MapListener
{
public:
    virtual ~MapListener() = default;

    // `thing` is null for a tile dropped or cleaned as a whole.
    virtual void onTileUpdate(const Position& /*position*/, const ThingPtr& /*thing*/, TileChange /*change*/) {}
    virtual void centralPositionChanged() {}
    virtual void updateLight() {}
    // A creature's step or jump moved the camera.
    virtual void requestUpdateVisibleTiles() {}
    // Null stops following.
    virtual void followCreature(const CreaturePtr& /*creature*/) {}
    virtual void onInputEvent(const InputEvent& /*event*/) {}
    // A tile with a text or a countdown: the game map's view draws it with
    // its foreground texts; any other view ignores it.
    virtual void onForegroundTile(const TilePtr& /*tile*/) {}
    // The server names the map's shader (none for an unknown name).
    virtual void setShader(const std::string& /*name*/, float /*fadeIn*/, float /*fadeOut*/) {}
};

using MapListenerPtr = std::shared_ptr<MapListener>;
