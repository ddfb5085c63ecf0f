// The server's small updates of one creature: its properties, its data
// records, its squares, a move, attached effects and paperdolls. A creature
// the map does not know is logged and its fields are still read.
#include <utility>

#include "core/logger.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"
#include "stdext/color.h"
#include "things/thingtype.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/paperdoll.h"

namespace {

constexpr uint16_t CreatureBaseSpeedVersion = 1059;
// From this version on, the square message has a kind byte before the color, and 0 there means a
// static square.
constexpr uint16_t StaticSquareKindVersion = 1076;
// From this version on, opcode 0x86 is no longer the creature mark and is left to the caller.
constexpr uint16_t CreatureMarkLastVersion = 1281;
// Hides a static square instead of coloring it; a timed square gets this value like any other.
constexpr uint8_t HiddenSquareColor = 255;
// Kinds of the creature-data message.
constexpr uint8_t CreatureDataRecord = 0;
// First of a closed range: kinds 11, 12 and 13 are all read as a vocation byte.
constexpr uint8_t CreatureDataFirstVocation = 11;
constexpr uint8_t CreatureDataLastVocation = 13;
constexpr uint8_t CreatureDataIcons = 14;

// The known creature with the id, or none, logged at debug level under the
// handler's name.
CreaturePtr knownCreature(const char* handler, uint32_t id)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.debug("ProtocolGame::{}: could not get creature with id {}", handler, id);
    return creature;
}

// The same for the paperdoll messages, which log at error level.
CreaturePtr paperdollCreature(uint32_t id)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.error("could not get creature with id {}", id);
    return creature;
}

// The reader shared by the property messages whose value is a single byte.
uint8_t readU8(InputMessage& message) { return message.getU8(); }

// The property messages: the creature's id, then the value, which is given
// to the known creature.
template<typename Read, typename Apply>
void updateCreature(const char* handler, InputMessage& message, Read read, Apply apply)
{
    const uint32_t id = message.getU32();
    // Read before the creature is looked up, so an unknown id still uses up its value and the next
    // message starts at the right byte.
    const auto value = read(message);
    if (const CreaturePtr creature = knownCreature(handler, id))
        apply(*creature, value);
}

} // namespace

// Picks the handler by opcode and returns true once the message is taken. The handlers read all
// their fields first and only then act on the creature, so an unknown id costs a log line and not
// the position in the message.
bool ProtocolGame::dispatchCreatureMessage(uint8_t opcode, const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    switch (opcode) {
        case 0x34: parseAttachedEffect(message); return true;
        case 0x35: parseDetachEffect(message); return true;
        case 0x36: parseCreatureShader(message); return true;
        case 0x38: parseCreatureTyping(message); return true;
        case 0x3C: parseAttachedPaperdoll(message); return true;
        case 0x3D: parseDetachPaperdoll(message); return true;
        case 0x6D: parseCreatureMove(message); return true;
        case 0x8B: parseCreatureData(message); return true;
        case 0x8C: parseCreatureHealth(message); return true;
        case 0x8D: parseCreatureLight(message); return true;
        case 0x8E: parseCreatureOutfit(message); return true;
        case 0x8F: parseCreatureSpeed(message); return true;
        case 0x90: parseCreatureSkulls(message); return true;
        case 0x91: parseCreatureShields(message); return true;
        case 0x92: parseCreatureUnpass(message); return true;
        case 0x93: parseCreatureSquare(message); return true;
        case 0x95: parseCreatureType(message); return true;
        // Returns false at once for newer versions, without trying the container and effect
        // dispatchers of the default case.
        case 0x86:
            if (version >= CreatureMarkLastVersion)
                return false;
            parseCreatureMark(message);
            return true;
        // The effect dispatcher is asked only when the container one returned false, which it does
        // before reading anything.
        default: return dispatchContainerMessage(opcode, message) || dispatchEffectMessage(opcode, message);
    }
}

void ProtocolGame::parseCreatureHealth(const InputMessagePtr& message)
{
    updateCreature("parseCreatureHealth", *message, readU8, [](Creature& c, uint8_t v) { c.setHealthPercent(v); });
}

void ProtocolGame::parseCreatureLight(const InputMessagePtr& message)
{
    const auto readLight = [](InputMessage& msg) {
        Light light;
        light.intensity = msg.getU8();
        light.color = msg.getU8();
        return light;
    };
    updateCreature("parseCreatureLight", *message, readLight, [](Creature& c, const Light& v) { c.setLight(v); });
}

void ProtocolGame::parseCreatureOutfit(const InputMessagePtr& message)
{
    // getOutfit needs the message pointer, so the lambda captures it and ignores its parameter;
    // both refer to the same message, and the outfit is read right after the id.
    const auto readOutfit = [&](InputMessage&) { return getOutfit(message, true); };
    updateCreature("parseCreatureOutfit", *message, readOutfit, [](Creature& c, const Outfit& v) { c.setOutfit(v); });
}

void ProtocolGame::parseCreatureSpeed(const InputMessagePtr& message)
{
    const auto readSpeeds = [](InputMessage& msg) {
        // The base speed comes before the current one. Older clients do not get it, and the 0 used
        // in its place means no base speed was sent.
        const uint16_t base = g_game.getClientVersion() >= CreatureBaseSpeedVersion ? msg.getU16() : 0;
        return std::pair(base, msg.getU16());
    };
    updateCreature("parseCreatureSpeed", *message, readSpeeds, [](Creature& c, std::pair<uint16_t, uint16_t> v) {
        // With base 220 and speed 300 both are set; with base 0 the creature keeps the base speed
        // it had.
        c.setSpeed(v.second);
        if (v.first != 0)
            c.setBaseSpeed(v.first);
    });
}

void ProtocolGame::parseCreatureSkulls(const InputMessagePtr& message)
{
    updateCreature("parseCreatureSkulls", *message, readU8, [](Creature& c, uint8_t v) { c.setSkull(v); });
}

void ProtocolGame::parseCreatureShields(const InputMessagePtr& message)
{
    updateCreature("parseCreatureShields", *message, readU8, [](Creature& c, uint8_t v) { c.setShield(v); });
}

void ProtocolGame::parseCreatureUnpass(const InputMessagePtr& message)
{
    // The wire value says the creature blocks, the setter takes the opposite: 0 makes it passable,
    // anything else does not.
    updateCreature("parseCreatureUnpass", *message, readU8, [](Creature& c, uint8_t v) { c.setPassable(v == 0); });
}

void ProtocolGame::parseCreatureType(const InputMessagePtr& message)
{
    updateCreature("parseCreatureType", *message, readU8, [](Creature& c, uint8_t v) { c.setType(v); });
}

void ProtocolGame::parseCreatureTyping(const InputMessagePtr& message)
{
    updateCreature("parseCreatureTyping", *message, readU8, [](Creature& c, uint8_t v) { c.setTyping(v != 0); });
}

void ProtocolGame::parseCreatureShader(const InputMessagePtr& message)
{
    const auto readString = [](InputMessage& msg) { return msg.getString(); };
    updateCreature("parseCreatureShader", *message, readString, [](Creature& c, const std::string& v) { c.setShader(v); });
}

void ProtocolGame::parseCreatureMark(const InputMessagePtr& message)
{
    // The byte is the color of a timed square, the same call parseCreatureSquare makes for squares
    // that are not static.
    updateCreature("parseCreatureMark", *message, readU8, [](Creature& c, uint8_t v) { c.addTimedSquare(v); });
}

void ProtocolGame::parseCreatureSquare(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // The version test has to stay first: it keeps the kind byte from being read on older clients,
    // whose squares are all timed.
    const bool isStatic = g_game.getClientVersion() >= StaticSquareKindVersion && message->getU8() == 0;
    const uint8_t color = message->getU8();
    // The log shows this handler as parseTrappers, the name to search for. Kind and color have
    // been read by now, so returning on an unknown creature is harmless to the stream.
    const CreaturePtr creature = knownCreature("parseTrappers", id);
    if (!creature)
        return;
    // For a static square 255 hides it, 0 is shown as 8-bit color 1, and other values are used as
    // they are: 0 gives color 1, 30 gives color 30.
    if (!isStatic)
        creature->addTimedSquare(color);
    else if (color == HiddenSquareColor)
        creature->hideStaticSquare();
    else
        creature->showStaticSquare(Color::from8bit(color != 0 ? color : 1));
}

// The kind byte decides what follows the id. The creature may be null here, which matters to the
// vocation branch alone: the record does not use it, and the icon branch passes on the id.
void ProtocolGame::parseCreatureData(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t kind = message->getU8();
    const CreaturePtr creature = knownCreature("parseCreatureData", id);
    if (kind == CreatureDataRecord) {
        // The record carries its own marker and applies itself.
        getCreature(message, 0);
    } else if (kind >= CreatureDataFirstVocation && kind <= CreatureDataLastVocation) {
        // Read even for an unknown creature, to keep the message in step.
        const uint8_t vocation = message->getU8();
        if (creature)
            creature->setVocation(vocation);
    } else if (kind == CreatureDataIcons) {
        addCreatureIcon(message, id);
    }
}

// Takes the creature off the map and puts it back at the new position. The pointer held here keeps
// it alive in between.
void ProtocolGame::parseCreatureMove(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    // Read before the checks below, so a thing that is not found still leaves the whole message
    // consumed.
    const Position position = getPosition(message);
    if (!thing || !thing->isCreature()) {
        g_logger.error("ProtocolGame::parseCreatureMove: no creature found to move");
        return;
    }
    // The removal has to succeed before anything is added; on failure the handler stops, so the
    // creature is not placed a second time.
    if (!g_map.removeThing(thing)) {
        g_logger.error("ProtocolGame::parseCreatureMove: unable to remove creature");
        return;
    }
    // The cast is unchecked and relies on the isCreature test above.
    const auto creature = std::static_pointer_cast<Creature>(thing);
    // Its next appearance shows as a step from where it stood.
    creature->allowAppearWalk();
    g_map.addThing(creature, position, -1);
}

void ProtocolGame::parseAttachedEffect(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t effectId = message->getU16();
    const CreaturePtr creature = knownCreature("parseAttachedEffect", id);
    if (!creature)
        return;
    // An effect id the manager does not have is passed over without a log line.
    if (const AttachedEffectPtr effect = g_attachedEffects.getById(effectId))
        creature->attachEffect(effect);
}

void ProtocolGame::parseDetachEffect(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t effectId = message->getU16();
    if (const CreaturePtr creature = knownCreature("parseDetachEffect", id))
        creature->detachEffectById(effectId);
}

void ProtocolGame::parseAttachedPaperdoll(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // Read ahead of the lookup, so an unknown creature does not leave the paperdoll's fields
    // behind.
    const PaperdollPtr paperdoll = getPaperdoll(message);
    const CreaturePtr creature = paperdollCreature(id);
    // A paperdoll with an id the creature already wears is dropped, so a repeated message does not
    // attach it twice.
    if (creature && paperdoll && !creature->hasPaperdoll(paperdoll->getId()))
        creature->attachPaperdoll(paperdoll);
}

void ProtocolGame::parseDetachPaperdoll(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // Decides what the 16-bit value means: nonzero makes it a slot, 0 a paperdoll id. The value
    // has the same width in both cases.
    const bool bySlot = message->getU8() != 0;
    const uint16_t value = message->getU16();
    const CreaturePtr creature = paperdollCreature(id);
    if (!creature)
        return;
    // A slot is the low byte of the value: 0x0103 detaches slot 3. An id uses all 16 bits.
    if (bySlot)
        creature->detachPaperdollBySlot(static_cast<uint8_t>(value & 0xFF));
    else
        creature->detachPaperdollById(value);
}
