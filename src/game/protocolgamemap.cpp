// The map, floor and tile messages: the described areas around the player,
// the strips of a one-square move, the floors of a floor change, the aware
// range, single tiles and their things, the world light and time.
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luacalls.h"
#include "net/inputmessage.h"
#include "things/luathingcasts.h"
#include "things/thingtypemanager.h"
#include "world/localplayer.h"
#include "world/luapositioncasts.h"
#include "world/map.h"
#include "world/maplistener.h"
#include "world/tile.h"

namespace {

constexpr int FeatureEnvironmentWord = 13;
constexpr int FeatureMovePositions = 31;
constexpr int FeatureEffectIdU16 = 105;
constexpr int FeatureStackPosOnAdd = 124;
// A word from here up closes a tile, and its low byte tells how many tiles after it have no data:
// 0xFF05 skips five.
constexpr uint16_t TileEndMarker = 0xFF00;
constexpr int MaxStackPositions = 256;
// The fixed offsets of the single floor a floor change reads.
constexpr int FloorChangeOffset = 3;
// The floor whose offset the climb to the sea floor starts from.
constexpr int SurfaceOffsetBase = 8;
// The first opcode that removes an effect rather than meaning the older 0x84.
constexpr uint16_t RemoveEffectVersion = 1320;

bool has(int feature) { return g_game.getFeature(feature); }

// The rectangle the map's aware range spans around a position.
struct AwareArea
{
    int left;
    int top;
    int width;
    int height;
};

// The added 1 is the centre's own column and row: at x 100 with left 8 and right 9 the area starts
// at 92, is 18 wide and ends at 109.
AwareArea awareArea(const Position& position)
{
    const AwareRange& range = g_map.getAwareRange();
    return {position.x - range.left, position.y - range.top, range.left + range.right + 1,
            range.top + range.bottom + 1};
}

template<typename... Args>
void raise(const std::string& event, const Args&... args)
{
    g_lua.callGlobalField<void>("g_game", event, args...);
}

void post(const std::string& event)
{
    // Unlike raise, this leaves the call to the dispatcher. The name is captured by copy, since
    // the caller's string may be gone when the lambda runs.
    g_dispatcher.addEventEx("ProtocolGame::" + event, [event] { raise(event); });
}

}

// True means the opcode was handled here and its body parsed. On false nothing has been read, so
// the caller can still try the message elsewhere.
bool ProtocolGame::dispatchMapMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0x33: parseChangeMapAwareRange(message); return true;
        case 0x37: parseMapShader(message); return true;
        case 0x4B: parseFloorDescription(message); return true;
        case 0x64: parseMapDescription(message); return true;
        case 0x65: parseMapMoveNorth(message); return true;
        case 0x66: parseMapMoveEast(message); return true;
        case 0x67: parseMapMoveSouth(message); return true;
        case 0x68: parseMapMoveWest(message); return true;
        case 0x69: parseUpdateTile(message); return true;
        case 0x6A: parseTileAddThing(message); return true;
        case 0x6B: parseTileTransformThing(message); return true;
        case 0x6C: parseTileRemoveThing(message); return true;
        case 0x82: parseWorldLight(message); return true;
        case 0x84:
            if (g_game.getClientVersion() < RemoveEffectVersion)
                return false;
            parseRemoveMagicEffect(message);
            return true;
        case 0xBE: parseFloorChangeUp(message); return true;
        case 0xBF: parseFloorChangeDown(message); return true;
        case 0xEF: parseWorldTime(message); return true;
        default: return false;
    }
}

// -- areas ------------------------------------------------------------------

void ProtocolGame::setMapDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height)
{
    // At or above the sea floor all surface floors come, from the sea floor to 0; below it only
    // those within the underground range. With a sea floor of 7 and a range of 2, z 7 reads floors
    // 7 to 0 and z 10 reads 8 to 12, as far as the lowest floor allows.
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    int start = seaFloor;
    int end = 0;
    int step = -1;
    if (z > seaFloor) {
        start = z - range;
        end = std::min<int>(z + range, g_gameConfig.getMapMaxZ());
        step = 1;
    }
    // A floor from the wire below "max-z" and its range reads no floor.
    int skip = 0;
    // The skip count passes from floor to floor, because a run of empty tiles may cross the border
    // between two. The offset z - nz shifts each floor diagonally: seen from z 7, floor 5 is moved
    // by 2 in x and y.
    for (int nz = start; step > 0 ? nz <= end : nz >= end; nz += step)
        skip = setFloorDescription(message, x, y, nz, width, height, z - nz, skip);
    g_game.recordMapUpdate();
}

// Goes column by column, y inside x, which is the order of the tiles on the wire. The return value
// is what is left of the last skip run, for the next floor to go on with.
int ProtocolGame::setFloorDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height,
                                      int offset, int skip)
{
    for (int nx = 0; nx < width; ++nx) {
        for (int ny = 0; ny < height; ++ny) {
            const Position position(x + nx + offset, y + ny + offset, static_cast<uint8_t>(z));
            if (skip > 0) {
                // Tiles without data are emptied too, otherwise things from an earlier description
                // would stay.
                g_map.cleanTile(position);
                --skip;
            } else {
                skip = setTileDescription(message, position);
            }
        }
    }
    return skip;
}

int ProtocolGame::setTileDescription(const InputMessagePtr& message, const Position& position)
{
    g_map.cleanTile(position);
    const int stackLimit = g_gameConfig.getTileMaxThings();
    bool environmentRead = !has(FeatureEnvironmentWord);
    for (int stackPos = 0; stackPos < MaxStackPositions; ++stackPos) {
        // Only a peek: unless it is an end marker or the environment word, this word is the start
        // of the thing getThing reads.
        const uint16_t word = message->peekU16();
        if (word >= TileEndMarker) {
            message->getU16();
            return word & 0xFF;
        }
        if (!environmentRead) {
            // This pass uses up stack position 0, so the first thing is then added at 1.
            message->getU16();
            environmentRead = true;
            continue;
        }
        // Going past the limit is only logged; the things are still read, as the tiles behind them
        // could not be found otherwise.
        if (stackPos > stackLimit)
            g_logger.error("ProtocolGame::setTileDescription: too many things, pos={}, stackpos={}", position, stackPos);
        const ThingPtr thing = getThing(message);
        if (thing && thing->isLocalPlayer())
            std::static_pointer_cast<LocalPlayer>(thing)->clearPredictedPositions();
        g_map.addThing(thing, position, static_cast<int16_t>(stackPos));
    }
    return 0;
}

// -- the area around the player -----------------------------------------------

Position ProtocolGame::placeCentralPosition(const Position& position)
{
    // Taken before anything moves, so onTeleport can report where the player was; without a local
    // player it is a default position. The player itself is placed here only while the map is not
    // yet known.
    const LocalPlayerPtr& local = localPlayer();
    const Position oldPosition = local ? local->getLastPredictedPosition() : Position();
    if (!m_mapKnown && local)
        local->setPosition(position, 0);
    g_map.setCentralPosition(position);
    return oldPosition;
}

void ProtocolGame::announceCentralPosition(const Position& position, const Position& oldPosition)
{
    if (!m_mapKnown) {
        post("onMapKnown");
        m_mapKnown = true;
    }
    post("onMapDescription");
    raise("onTeleport", localPlayer(), position, oldPosition);
}

void ProtocolGame::parseMapDescription(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    // The centre is set before the tiles are read and announced after, so handlers of onTeleport
    // find the area filled.
    const Position oldPosition = placeCentralPosition(position);
    const AwareArea area = awareArea(position);
    setMapDescription(message, area.left, area.top, position.z, area.width, area.height);
    announceCentralPosition(position, oldPosition);
}

void ProtocolGame::parseFloorDescription(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t floor = message->getU8();
    // Of the floors sent this way only the player's own moves the centre. The inner call is
    // evaluated first, so the centre is set before the events go out.
    if (floor == position.z)
        announceCentralPosition(position, placeCentralPosition(position));
    const AwareArea area = awareArea(position);
    setFloorDescription(message, area.left, area.top, floor, area.width, area.height, position.z - floor, 0);
    g_game.recordMapUpdate();
}

// Gives the position before the step; the callers shift it themselves. Without the feature it is
// the map's centre, so each of them must leave the centre updated for the next message.
Position ProtocolGame::readMovePosition(const InputMessagePtr& message)
{
    return has(FeatureMovePositions) ? getPosition(message) : g_map.getCentralPosition();
}

void ProtocolGame::parseMapMoveNorth(const InputMessagePtr& message)
{
    Position position = readMovePosition(message);
    --position.y;
    const AwareArea area = awareArea(position);
    // One row at the new top edge: from y 100 to 99 with top 6, that is row 93.
    setMapDescription(message, area.left, area.top, position.z, area.width, 1);
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseMapMoveEast(const InputMessagePtr& message)
{
    Position position = readMovePosition(message);
    ++position.x;
    const AwareArea area = awareArea(position);
    // The new right edge: from x 100 to 101 with left 8 and right 9, the area starts at 93 and the
    // column is 93 + 18 - 1 = 110.
    setMapDescription(message, area.left + area.width - 1, area.top, position.z, 1, area.height);
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseMapMoveSouth(const InputMessagePtr& message)
{
    Position position = readMovePosition(message);
    ++position.y;
    const AwareArea area = awareArea(position);
    setMapDescription(message, area.left, area.top + area.height - 1, position.z, area.width, 1);
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseMapMoveWest(const InputMessagePtr& message)
{
    Position position = readMovePosition(message);
    --position.x;
    const AwareArea area = awareArea(position);
    setMapDescription(message, area.left, area.top, position.z, 1, area.height);
    g_map.setCentralPosition(position);
}

void ProtocolGame::parseFloorChangeUp(const InputMessagePtr& message)
{
    Position position = readMovePosition(message);
    position.z = static_cast<uint8_t>(position.z - 1);
    const auto [left, top, width, height] = awareArea(position);
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int floorRange = g_gameConfig.getMapAwareUndergroundFloorRange();
    // Coming up from underground brings the surface floors into view. With a sea floor of 7 and a
    // range of 2, floors 7 and 6 were already known from z 8, so 5 to 0 are read, with offsets 3
    // to 8.
    if (position.z == seaFloor) {
        int skip = 0;
        for (int floor = seaFloor - floorRange; floor >= 0; --floor)
            skip = setFloorDescription(message, left, top, floor, width, height, SurfaceOffsetBase - floor, skip);
    } else if (position.z > seaFloor) {
        // Still underground, one more floor comes into range: z 9 with range 2 reads floor 7.
        // Higher up nothing is read, since the surface floors are known.
        setFloorDescription(message, left, top, position.z - floorRange, width, height, FloorChangeOffset, 0);
    }
    // Going up shifts the view by one square diagonally, so the centre moves by 1 in x and y; the
    // way down takes it back.
    const Position central(position.x + 1, position.y + 1, position.z);
    g_map.setCentralPosition(central);
    raise("onTeleport", localPlayer(), central, position);
}

void ProtocolGame::parseFloorChangeDown(const InputMessagePtr& message)
{
    Position position = readMovePosition(message);
    position.z = static_cast<uint8_t>(position.z + 1);
    const auto [left, top, width, height] = awareArea(position);
    const int underground = g_gameConfig.getMapUndergroundFloor();
    const int floorRange = g_gameConfig.getMapAwareUndergroundFloorRange();
    // The first underground floor: with 8 and a range of 2, floors 8, 9 and 10 are read at offsets
    // -1, -2 and -3, counted from the floor just left.
    if (position.z == underground) {
        int skip = 0;
        int offset = -1;
        for (int floor = position.z; floor <= position.z + floorRange; ++floor, --offset)
            skip = setFloorDescription(message, left, top, floor, width, height, offset, skip);
    } else if (position.z > underground && position.z < g_gameConfig.getMapMaxZ() - 1) {
        // One floor deeper comes into range. With a lowest floor of 15 and a range of 2, z 13
        // reads floor 15, while 14 would need 16 and so reads nothing.
        setFloorDescription(message, left, top, position.z + floorRange, width, height, -FloorChangeOffset, 0);
    }
    const Position central(position.x - 1, position.y - 1, position.z);
    g_map.setCentralPosition(central);
    raise("onTeleport", localPlayer(), central, position);
}

void ProtocolGame::parseChangeMapAwareRange(const InputMessagePtr& message)
{
    const uint8_t xRange = message->getU8();
    const uint8_t yRange = message->getU8();
    AwareRange range;
    // The two sides and the centre add up to the sent size: 18 gives right 9 and left 8, 15 gives
    // 7 and 7. An even size has its extra square on the right and at the bottom.
    range.right = static_cast<uint8_t>(xRange / 2);
    range.left = static_cast<uint8_t>(xRange / 2 - (static_cast<uint8_t>(xRange - 1) % 2));
    range.bottom = static_cast<uint8_t>(yRange / 2);
    range.top = static_cast<uint8_t>(yRange / 2 - (static_cast<uint8_t>(yRange - 1) % 2));
    g_map.setAwareRange(range);
    raise("onMapChangeAwareRange", xRange, yRange);
}

void ProtocolGame::parseMapShader(const InputMessagePtr& message)
{
    const std::string name = message->getString();
    // The first view switches at once, without fades.
    if (const MapListenerPtr view = g_map.getFirstMapView())
        view->setShader(name, 0, 0);
}

// -- single tiles ---------------------------------------------------------------

void ProtocolGame::parseUpdateTile(const InputMessagePtr& message)
{
    // The skip count has no use for a lone tile and is dropped.
    const Position position = getPosition(message);
    setTileDescription(message, position);
}

void ProtocolGame::parseTileAddThing(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const int16_t stackPos = has(FeatureStackPosOnAdd) ? message->getU8() : -1;
    const ThingPtr thing = getThing(message);
    g_map.addThing(thing, position, stackPos);
}

void ProtocolGame::parseTileTransformThing(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    // Read before the check, so the message is consumed whole even if the old thing is not found.
    const ThingPtr newThing = getThing(message);
    if (!thing) {
        g_logger.error("ProtocolGame::parseTileTransformThing: no thing");
        return;
    }
    // Taken before the removal, after which the thing may no longer have a place on the map.
    const Position position = thing->getPosition();
    const int stackPos = thing->getStackPos();
    if (!g_map.removeThing(thing)) {
        g_logger.error("ProtocolGame::parseTileTransformThing: unable to remove thing");
        return;
    }
    g_map.addThing(newThing, position, static_cast<int16_t>(stackPos));
}

void ProtocolGame::parseTileRemoveThing(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    if (!thing) {
        g_logger.error("ProtocolGame::parseTileRemoveThing: no thing");
        return;
    }
    if (!g_map.removeThing(thing))
        g_logger.error("ProtocolGame::parseTileRemoveThing: unable to remove thing");
}

void ProtocolGame::parseRemoveMagicEffect(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint16_t effectId = has(FeatureEffectIdU16) ? message->getU16() : message->getU8();
    if (effectId == 0 || effectId >= g_things.getThingTypes(ThingCategoryEffect).size()) {
        g_logger.warning("[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type {}", effectId);
        return;
    }
    if (const TilePtr& tile = g_map.getTile(position)) {
        if (const ThingPtr effect = tile->getEffect(effectId))
            g_map.removeThing(effect);
    }
}

void ProtocolGame::parseWorldLight(const InputMessagePtr& message)
{
    // A copy from before setLight, needed for the comparison and for the event, which is raised
    // only on a real change.
    const Light oldLight = g_map.getLight();
    Light light;
    light.intensity = message->getU8();
    light.color = message->getU8();
    g_map.setLight(light);
    if (light.intensity == oldLight.intensity && light.color == oldLight.color)
        return;
    raise("onWorldLightChange", g_map.getLight(), oldLight);
}

void ProtocolGame::parseWorldTime(const InputMessagePtr& message)
{
    const uint8_t hour = message->getU8();
    const uint8_t minute = message->getU8();
    raise("onChangeWorldTime", hour, minute);
}
