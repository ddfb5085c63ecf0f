// Magic effects, missiles and animated texts on the map, the local
// player's basic information, the multi-use cooldown and automap marks.
#include "core/logger.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "lua/luavaluecasts.h"
#include "net/inputmessage.h"
#include "things/thingtypemanager.h"
#include "world/animatedtext.h"
#include "world/effect.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/missile.h"

namespace {

// Turns messages about the map and the local player into things added to g_map, player changes,
// events and calls on g_game. The dispatcher declines some opcodes by version or feature, before
// reading anything, because their number has another meaning then. Effect and missile ids are
// checked against g_things before a thing is created, and a bad one is logged and left out. Fields
// are read to the end of their message even when their values go unused, as what follows would
// otherwise be misread.
constexpr int FeatureMagicEffectU16 = 16;
constexpr int FeatureAutomapFlagRemove = 38;
constexpr int FeaturePlayerInfoU32 = 57;
constexpr int FeatureDistanceEffectU16 = 77;
constexpr int FeaturePlayerInfoByte = 82;
constexpr int FeatureSpellsU16 = 91;
// Decides who owns opcode 0x85: with the feature it is the notice handled by
// dispatchFeaturePanelMessage, without it the missile here. Both dispatchers must test the same
// number.
constexpr int FeatureKindIdNotice = 95;
constexpr int FeatureEffectIdU16 = 105;
constexpr uint16_t EffectListProtocolVersion = 1203;
constexpr uint16_t AnimatedTextLastVersion = 1320;
constexpr uint16_t ShiftedEffectsLastVersion = 750;
constexpr uint16_t PlayerInfoTrailerVersion = 1281;

// The types of an effect list's entries; 0 ends the list.
enum EffectListType : uint8_t
{
    EffectListEnd = 0,
    EffectListByte1 = 1,
    EffectListByte2 = 2,
    EffectListEffect = 3,
    EffectListMissileOut = 4,
    EffectListMissileIn = 5,
    EffectListSound = 6,
    EffectListSounds = 7,
};

bool has(int feature) { return g_game.getFeature(feature); }

bool isValidId(uint16_t id, ThingCategory category)
{
    // Id 0 is never valid, and the table size is the exclusive upper bound: with 100 types, 1 to
    // 99 pass.
    return id > 0 && id < g_things.getThingTypes(category).size();
}

void showEffect(uint16_t id, const Position& position)
{
    if (!isValidId(id, ThingCategoryEffect)) {
        g_logger.error("invalid effect id {}", id);
        return;
    }
    g_map.addThing(Effect::create(id), position, -1);
}

// False, logged, for an id outside the missile types.
bool showMissile(uint16_t id, const Position& from, const Position& to, const Position& position)
{
    if (!isValidId(id, ThingCategoryMissile)) {
        g_logger.error("invalid missile id {}", id);
        return false;
    }
    const MissilePtr missile = Missile::create(id);
    // The path and the tile the missile is added to are separate. An incoming missile of an effect
    // list starts at the other position but is added at the message's own.
    missile->setPath(from, to);
    g_map.addThing(missile, position, -1);
    return true;
}

} // namespace

bool ProtocolGame::dispatchEffectMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0x83: parseMagicEffect(message); return true;
        case 0x84:
            // Returning false before any read leaves the message whole for another handler of this
            // opcode.
            if (g_game.getClientVersion() >= AnimatedTextLastVersion)
                return false;
            parseAnimatedText(message);
            return true;
        case 0x85:
            if (has(FeatureKindIdNotice))
                return false;
            parseDistanceMissile(message);
            return true;
        case 0x9F: parsePlayerInfo(message); return true;
        case 0xA6: parseMultiUseCooldown(message); return true;
        case 0xDD: parseAutomapFlag(message); return true;
        default: return false;
    }
}

void ProtocolGame::parseMagicEffect(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const Position position = getPosition(message);
    // The protocol version picks the message form, while the id shift below goes by the client
    // version. Below 1203 the message holds a single effect id.
    if (g_game.getProtocolVersion() < EffectListProtocolVersion) {
        uint16_t id = has(FeatureMagicEffectU16) ? msg.getU16() : msg.getU8();
        // Up to 750 the ids on the wire start at 0, which isValidId rejects, so a 0 becomes effect
        // 1. As id is 16 bits wide, a byte of 255 becomes 256 and does not wrap.
        if (g_game.getClientVersion() <= ShiftedEffectsLastVersion)
            ++id;
        showEffect(id, position);
        return;
    }
    // The cast gives both branches the type uint16_t; without it the conditional would be an int,
    // and so would the lambda's result.
    const auto readId = [&msg] { return has(FeatureEffectIdU16) ? msg.getU16() : static_cast<uint16_t>(msg.getU8()); };
    // The list has no count. A type byte precedes each entry and a 0 ends the list, so each case
    // must consume exactly its own payload, or the next type is taken from the middle of an entry.
    for (uint8_t type = msg.getU8(); type != EffectListEnd; type = msg.getU8()) {
        switch (type) {
            case EffectListByte1:
            case EffectListByte2: msg.getU8(); break;
            case EffectListEffect: showEffect(readId(), position); break;
            case EffectListMissileOut:
            case EffectListMissileIn: {
                const uint16_t id = readId();
                // The offsets are signed bytes relative to the message's position: 0xFF is -1, so
                // from x 100 the other end lies at x 99. They are read in two statements to fix
                // their order.
                const auto dx = static_cast<int8_t>(msg.getU8());
                const auto dy = static_cast<int8_t>(msg.getU8());
                const Position other(position.x + dx, position.y + dy, position.z);
                // An invalid id is logged and the list goes on after its
                // offsets, so that its rest is not read as opcodes.
                if (type == EffectListMissileOut)
                    showMissile(id, position, other, position);
                else
                    showMissile(id, other, position, position);
                break;
            }
            // Both sound entries are only skipped: three bytes for this one, four for the next.
            case EffectListSound:
                msg.getU8();
                msg.getU16();
                break;
            case EffectListSounds:
                msg.getU8();
                msg.getU8();
                msg.getU16();
                break;
            default: break;
        }
    }
}

void ProtocolGame::parseDistanceMissile(const InputMessagePtr& message)
{
    const Position from = getPosition(message);
    const Position to = getPosition(message);
    // The id follows both positions, and its width depends on the feature. The missile is added at
    // its starting tile.
    const uint16_t id = has(FeatureDistanceEffectU16) ? message->getU16() : message->getU8();
    showMissile(id, from, to, from);
}

void ProtocolGame::parseAnimatedText(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t color = message->getU8();
    const std::string text = message->getString();
    g_map.addAnimatedText(std::make_shared<AnimatedText>(text, color), position);
}

void ProtocolGame::parsePlayerInfo(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const bool premium = msg.getU8() != 0;
    if (has(FeaturePlayerInfoU32))
        msg.getU32();
    const uint8_t vocation = msg.getU8();
    if (has(FeaturePlayerInfoByte))
        msg.getU8();
    const uint16_t count = msg.getU16();
    const bool wideSpells = has(FeatureSpellsU16);
    // The return type is spelled out because a conditional over a u16 and a u8 yields an int,
    // while the list holds uint16_t. The entry size passed along follows the same flag as the
    // read.
    std::vector<uint16_t> spells = wirecount::readList(msg, count, wideSpells ? 2 : 1, [&]() -> uint16_t {
        return wideSpells ? msg.getU16() : msg.getU8();
    });
    if (g_game.getClientVersion() >= PlayerInfoTrailerVersion)
        msg.getU8();
    const LocalPlayerPtr& player = localPlayer();
    // This check comes after the last read, so the message is used up in full even when there is
    // no player to update.
    if (!player)
        return;
    player->setPremium(premium);
    player->setVocation(vocation);
    player->setSpells(std::move(spells));
}

void ProtocolGame::parseMultiUseCooldown(const InputMessagePtr& message)
{
    gameevent::raise("onMultiUseCooldown", message->getU32());
}

void ProtocolGame::parseAutomapFlag(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t icon = message->getU8();
    const std::string description = message->getString();
    // The feature test must stay on the left: && then skips the read when the byte is not on the
    // wire, and the flag counts as an addition.
    const bool remove = has(FeatureAutomapFlagRemove) && message->getU8() != 0;
    if (remove)
        g_game.processRemoveAutomapFlag(position, icon, description);
    else
        g_game.processAddAutomapFlag(position, icon, description);
}
