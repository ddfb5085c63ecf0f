// The readers of the recurring parts of server messages: positions, items,
// creatures, outfits, paperdolls, references to things on the map, icons,
// prey monsters and imbuements. They make or update the world's objects as
// they read.
#include <fmt/format.h>

#include "core/logger.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "stdext/exception.h"
#include "things/thingtypemanager.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/npc.h"
#include "world/paperdoll.h"
#include "world/paperdollmanager.h"
#include "world/player.h"

namespace {

constexpr int FeatureMountsInOutfit = 12;
constexpr int FeatureCreatureEmblems = 14;
constexpr int FeatureItemAnimationPhase = 15;
constexpr int FeatureThingMarks = 41;
constexpr int FeatureLooktypeU16 = 42;
constexpr int FeatureAddons = 44;
constexpr int FeatureCreatureIcons = 54;
constexpr int FeatureQuickLoot = 83;
constexpr int FeatureContainerTypes = 84;
constexpr int FeaturePodiumOutfits = 85;
constexpr int FeatureItemTiers = 86;
constexpr int FeatureWearOutCharges = 87;
constexpr int FeatureItemDurations = 88;
constexpr int FeaturePodiumItemLook = 89;
constexpr int FeatureItemShader = 101;
constexpr int FeatureCreatureShader = 102;
constexpr int FeatureCreatureAttachedEffects = 103;
constexpr int FeatureContainerKinds = 106;
constexpr int FeatureDecorationKits = 112;
constexpr int FeatureItemTooltips = 117;
constexpr int FeatureOutfitExtras = 118;
constexpr int FeatureCreaturePaperdolls = 128;

// These markers share the u16 in which getThing otherwise finds an item id, so an item with id
// 0x61 to 0x63 could not be sent there.
constexpr uint16_t NewCreatureMarker = 0x61;
constexpr uint16_t KnownCreatureMarker = 0x62;
constexpr uint16_t CreatureTurnMarker = 0x63;
// Stands in place of the x coordinate in getMappedThing and announces a creature id instead of a
// position.
constexpr uint16_t CreatureIdMarker = 0xFFFF;
// The decoration-kit item that carries no duration block.
constexpr uint16_t DecorationKitItem = 23398;
// The look a container of kind 4 wears.
constexpr uint16_t HighlightEffect = 252;
constexpr uint8_t HighlightDrawOrder = 4;
constexpr uint8_t KeepPriority = 255;
constexpr uint8_t HiddenSquare = 255;

constexpr uint8_t PlayerType = 0;
constexpr uint8_t MonsterType = 1;
constexpr uint8_t NpcType = 2;
// The server sends 3 for a summon; getCreature changes it to 4 when the master is not the local
// player.
constexpr uint8_t OwnSummonType = 3;
constexpr uint8_t OtherSummonType = 4;
constexpr uint8_t LastCreatureType = 5;

bool has(int feature) { return g_game.getFeature(feature); }

using wirecount::skip;
uint16_t version() { return g_game.getClientVersion(); }

// Below 910 the id range tells the creature type.
uint8_t typeOfId(uint32_t id)
{
    // The upper bounds are exclusive: 0x3FFFFFFF is a player, 0x40000000 a monster. Ids below
    // 0x10000000 or from 0x80000000 on fall through to npc.
    if (id >= 0x10000000 && id < 0x40000000)
        return PlayerType;
    if (id >= 0x40000000 && id < 0x80000000)
        return MonsterType;
    return NpcType;
}

CreaturePtr makeCreature(uint8_t type)
{
    // Both summon types and type 5 have no class of their own and become monsters.
    switch (type) {
        case PlayerType: return std::make_shared<Player>();
        case NpcType: return std::make_shared<Npc>();
        default: return std::make_shared<Monster>();
    }
}

// The podium's outfit, which the client does not show.
void skipPodiumOutfit(InputMessage& message)
{
    // Each of the two looks is followed by its details only when it is not 0. The shortest form,
    // without feature 89, is 2 + 2 + 2 = 6 bytes; the longest is 2 + 5 + 2 + 4 + 2 = 15.
    if (message.getU16() != 0)
        skip(message, 5);
    else if (has(FeaturePodiumItemLook))
        message.getU16();
    if (message.getU16() != 0)
        skip(message, 4);
    skip(message, 2);
}

void skipContainerKind(InputMessage& message)
{
    // Reads the kind byte itself, so the caller must have left it in the message. Kinds 9 and 11
    // grew by one u32 with version 1332: 11 takes 8 bytes before it and 12 since. A kind not
    // listed is taken to have no data.
    switch (message.getU8()) {
        case 1:
        case 2:
        case 8: message.getU32(); break;
        case 3: message.getU32(); message.getU32(); break;
        case 9:
            message.getU32();
            if (version() >= 1332)
                message.getU32();
            break;
        case 11:
            message.getU32();
            message.getU32();
            if (version() >= 1332)
                message.getU32();
            break;
        default: break;
    }
}

}

const LocalPlayerPtr& ProtocolGame::localPlayer()
{
    // Looked up until there is a player and then kept; a null result is not remembered, so the
    // next call asks again. Callers have to expect null.
    if (!m_localPlayer)
        m_localPlayer = g_game.getLocalPlayer();
    return m_localPlayer;
}

Position ProtocolGame::getPosition(const InputMessagePtr& message)
{
    // The three locals fix the read order, which the arguments of one constructor call would not.
    const uint16_t x = message->getU16();
    const uint16_t y = message->getU16();
    const uint8_t z = message->getU8();
    return Position(x, y, z);
}

void ProtocolGame::addPosition(OutputMessage& message, const Position& position)
{
    message.addU16(static_cast<uint16_t>(position.x));
    message.addU16(static_cast<uint16_t>(position.y));
    message.addU8(position.z);
}

ThingPtr ProtocolGame::getThing(const InputMessagePtr& message)
{
    const uint16_t marker = message->getU16();
    // Zero has to be refused here, because getItem takes an id of 0 as the request to read the id
    // itself and would consume two bytes too many.
    if (marker == 0)
        throw stdext::exception("ProtocolGame::getThing: invalid thing id");
    if (marker >= NewCreatureMarker && marker <= CreatureTurnMarker)
        return getCreature(message, marker);
    return getItem(message, marker);
}

// An id of 0 means that the id is still in the message; otherwise the caller has read it. Which
// fields follow depends on both the features and the item's type, so the client's item data must
// agree with the server's or the reading gets out of step.
ItemPtr ProtocolGame::getItem(const InputMessagePtr& message, uint16_t id)
{
    InputMessage& msg = *message;
    if (id == 0)
        id = msg.getU16();
    const ItemPtr item = Item::create(id);
    // Without a valid type the length of the item's data is unknown, so reading on is impossible
    // and the message is given up.
    if (!item || item->getId() == 0)
        throw stdext::exception(fmt::format("ProtocolGame::getItem: unable to create item with invalid id {}", id));
    const ThingType* type = item->getThingType();

    if (version() < 1281 && has(FeatureThingMarks))
        msg.getU8();
    // The count is sent just for these types; a stackable item and a fluid use the same field.
    if (type->isStackable() || type->isFluidContainer() || type->isSplash() || type->isChargeable())
        item->setCount(has(GameFeatures::FeatureDoubleCounts) ? msg.getU16() : msg.getU8());
    if (has(FeatureItemAnimationPhase) && type->getAnimationPhases() > 1)
        msg.getU8();

    if (type->isContainer()) {
        if (has(FeatureContainerKinds)) {
            // Kind 4 has no data of its own and is consumed here. For another kind the byte is
            // only peeked at, since skipContainerKind reads it again.
            if (msg.peekU8() == 4) {
                msg.getU8();
                if (const AttachedEffectPtr highlight = AttachedEffect::create(HighlightEffect, ThingCategoryEffect)) {
                    highlight->setPermanent(true);
                    highlight->setOnTop(true);
                    highlight->setDrawOrder(HighlightDrawOrder);
                    item->attachEffect(highlight);
                }
            } else {
                skipContainerKind(msg);
            }
        } else {
            // The && keeps the reads in step: without the feature not even the flag is read, and
            // the u32 follows only a flag that is not 0, so each block takes 0, 1 or 5 bytes.
            if (has(FeatureQuickLoot) && msg.getU8() != 0)
                msg.getU32();
            if (has(FeatureContainerTypes) && msg.getU8() != 0)
                msg.getU32();
        }
    }

    if (has(FeaturePodiumOutfits) && type->isPodium())
        skipPodiumOutfit(msg);
    if (has(FeatureItemTiers) && type->getClassification() != 0)
        item->setTier(msg.getU8());
    // The id is tested besides the type, so the decoration kit is left out even if its type
    // expires. For the others a u32 and an unused byte follow.
    if (has(FeatureItemDurations) && id != DecorationKitItem &&
        (type->hasClockExpire() || type->hasExpire() || type->hasExpireStop())) {
        item->setDurationTime(msg.getU32());
        msg.getU8();
    }
    if (has(FeatureWearOutCharges) && type->hasWearOut()) {
        item->setCharges(msg.getU32());
        msg.getU8();
    }
    if (has(FeatureDecorationKits) && (type->isDecoKit() || id == DecorationKitItem))
        msg.getU16();
    if (has(FeatureItemShader))
        item->setShader(msg.getString());
    if (has(FeatureItemTooltips))
        item->setTooltip(msg.getString());
    return item;
}

// With parseMount false neither the mount nor the extras are read. The caller must pass what the
// message really holds; prey monsters come without them.
Outfit ProtocolGame::getOutfit(const InputMessagePtr& message, bool parseMount)
{
    InputMessage& msg = *message;
    Outfit outfit;
    uint16_t lookType = has(FeatureLooktypeU16) ? msg.getU16() : msg.getU8();
    if (lookType != 0) {
        outfit.setCategory(ThingCategoryCreature);
        outfit.setHead(msg.getU8());
        outfit.setBody(msg.getU8());
        outfit.setLegs(msg.getU8());
        outfit.setFeet(msg.getU8());
        outfit.setAddons(has(FeatureAddons) ? msg.getU8() : 0);
        const size_t creatureTypes = g_things.getThingTypes(ThingCategoryCreature).size();
        // Tested after the colours and addons are read, so a bad look costs an error and becomes 0
        // without shifting the message. With 1000 types the last valid look is 999.
        if (lookType >= creatureTypes) {
            g_logger.error("invalid outfit looktype {}", lookType);
            lookType = 0;
        }
        outfit.setLookType(lookType);
    } else {
        const uint16_t itemLook = msg.getU16();
        // Both looks being 0 means an invisible creature, shown through the effect category.
        if (itemLook == 0) {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setItemLookType(Outfit::InvisibleItemLookType);
        } else {
            outfit.setCategory(ThingCategoryItem);
            if (itemLook >= g_things.getThingTypes(ThingCategoryItem).size()) {
                g_logger.error("invalid outfit looktypeex {}", itemLook);
                outfit.setItemLookType(0);
            } else {
                outfit.setItemLookType(itemLook);
            }
        }
    }

    if (has(FeatureMountsInOutfit) && parseMount) {
        const uint16_t mount = msg.getU16();
        // From 1281 a mount brings four more bytes, which are not used: 6 bytes with a mount, 2
        // without.
        if (version() >= 1281 && mount != 0)
            skip(msg, 4);
        outfit.setMount(mount);
    }
    if (has(FeatureOutfitExtras) && parseMount) {
        outfit.setWings(msg.getU16());
        outfit.setAura(msg.getU16());
        outfit.setEffect(msg.getU16());
        outfit.setShader(msg.getString());
    }
    return outfit;
}

// Reads one of three records by marker: a turn, a known creature or a new one. A marker of 0 is
// read from the message. Null is returned when the creature cannot be found or made, but its bytes
// are consumed all the same.
CreaturePtr ProtocolGame::getCreature(const InputMessagePtr& message, uint16_t marker)
{
    InputMessage& msg = *message;
    if (marker == 0)
        marker = msg.getU16();
    const LocalPlayerPtr& local = localPlayer();
    const uint32_t localId = local ? local->getId() : 0;

    if (marker == CreatureTurnMarker) {
        const uint32_t id = msg.getU32();
        const CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getCreature: invalid creature");
        const auto direction = static_cast<Kvn::Direction>(msg.getU8());
        // The byte says whether the creature blocks, hence the comparison with 0. Below 953 it is
        // not sent, and the creature keeps its earlier state.
        const bool passable = version() >= 953 ? msg.getU8() == 0 : false;
        if (creature) {
            creature->turn(direction);
            if (version() >= 953)
                creature->setPassable(passable);
        }
        return creature;
    }

    CreaturePtr creature;
    uint32_t masterId = 0;
    uint32_t id = 0;
    if (marker == KnownCreatureMarker) {
        id = msg.getU32();
        creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getCreature: server said that a creature is known, but it's not");
    } else if (marker == NewCreatureMarker) {
        const uint32_t removeId = msg.getU32();
        id = msg.getU32();
        // The server names a creature to forget with each new one. If both ids are equal the
        // existing object is taken over and refreshed; removing it first would lose it.
        if (removeId == id)
            creature = g_map.getCreatureById(id);
        else
            g_map.removeCreatureById(removeId);

        uint8_t type = version() >= 910 ? msg.getU8() : typeOfId(id);
        if (version() >= 1281 && type == OwnSummonType) {
            masterId = msg.getU32();
            if (masterId != localId)
                type = OtherSummonType;
        }
        const std::string name = g_game.formatCreatureName(msg.getString());

        if (!creature) {
            // The local player's own object is used instead of a new one. While its id is still 0
            // it is recognised by type and name, and receives its id below.
            if (local && (id == localId || (type == PlayerType && localId == 0 && name == local->getName()))) {
                creature = local;
            } else if (type > LastCreatureType) {
                g_logger.error("ProtocolGame::getCreature: creature type is invalid");
            } else {
                creature = makeCreature(type);
                creature->onCreate();
            }
        }
        if (creature) {
            // The creature gets its id and enters the map before the rest is read, because
            // addCreatureIcon finds it there by id.
            creature->setId(id);
            creature->setName(name);
            creature->setMasterId(masterId);
            g_map.addCreature(creature);
        }
    } else {
        throw stdext::exception("ProtocolGame::getCreature: invalid creature opcode");
    }

    // The part both records share, read whether or not there is a creature.
    const uint8_t healthPercent = msg.getU8();
    const auto direction = static_cast<Kvn::Direction>(msg.getU8());
    const Outfit outfit = getOutfit(message, true);
    Light light;
    light.intensity = msg.getU8();
    light.color = msg.getU8();
    const uint16_t speed = msg.getU16();
    if (version() >= 1281)
        addCreatureIcon(message, id);
    const uint8_t skull = msg.getU8();
    const uint8_t shield = msg.getU8();
    // Only the record of a new creature has an emblem; for a known one 0 is kept, which below
    // means no change.
    const uint8_t emblem = marker == NewCreatureMarker && has(FeatureCreatureEmblems) ? msg.getU8() : 0;

    uint8_t creatureType = 0;
    if (has(FeatureThingMarks))
        creatureType = msg.getU8();
    if (version() >= 1281) {
        if (creatureType == OwnSummonType) {
            // The master id comes here for known creatures too. In a known record without a summon
            // type it stays 0, so a former master is cleared below.
            masterId = msg.getU32();
            if (masterId != localId)
                creatureType = OtherSummonType;
        } else if (creatureType == PlayerType) {
            const uint8_t vocation = msg.getU8();
            if (creature)
                creature->setVocation(vocation);
        }
    }
    const uint8_t icon = has(FeatureCreatureIcons) ? msg.getU8() : 0;

    if (has(FeatureThingMarks)) {
        // 255 removes the square, and another value is its 8-bit colour. The unused u16 after it
        // was dropped with version 1281.
        const uint8_t square = msg.getU8();
        if (version() < 1281)
            msg.getU16();
        if (creature) {
            if (square == HiddenSquare)
                creature->hideStaticSquare();
            else
                creature->showStaticSquare(Color::from8bit(square));
        }
    }
    if (version() >= 1281)
        msg.getU8();
    const bool passable = version() >= 854 ? msg.getU8() == 0 : false;

    if (has(FeatureCreaturePaperdolls)) {
        const uint8_t count = msg.getU8();
        for (int i = 0; i < count; ++i) {
            // Called even without a creature, because the entries have to leave the message. An
            // unregistered paperdoll gives null and is passed over.
            const PaperdollPtr paperdoll = getPaperdoll(message);
            if (creature && paperdoll)
                creature->attachPaperdoll(paperdoll);
        }
    }
    const std::string shader = has(FeatureCreatureShader) ? msg.getString() : std::string();
    std::vector<uint16_t> effects;
    if (has(FeatureCreatureAttachedEffects)) {
        effects = wirecount::readList(msg, msg.getU8(), 2, [&] { return msg.getU16(); });
    }

    // The last read is above this point, so leaving without a creature does not disturb the next
    // part of the message.
    if (!creature)
        return nullptr;
    creature->setHealthPercent(healthPercent);
    creature->turn(direction);
    creature->setOutfit(outfit);
    creature->setSpeed(speed);
    creature->setSkull(skull);
    creature->setShield(shield);
    creature->setPassable(passable);
    creature->setLight(light);
    creature->setMasterId(masterId);
    creature->setShader(shader);
    // The temporary effects are replaced by the list just read. An effect that is still attached
    // after the clearing is not added twice, and the copy is marked as not permanent so that the
    // next update can clear it.
    creature->clearTemporaryAttachedEffects();
    for (const uint16_t effectId : effects) {
        const AttachedEffectPtr effect = g_attachedEffects.getById(effectId);
        if (effect && !creature->getAttachedEffectById(effectId)) {
            const AttachedEffectPtr copy = effect->clone();
            copy->setPermanent(false);
            creature->attachEffect(copy);
        }
    }
    // For emblem, type and icon 0 means not sent or none, and the creature keeps what it had.
    if (emblem != 0)
        creature->setEmblem(emblem);
    if (creatureType != 0)
        creature->setType(creatureType);
    if (icon != 0)
        creature->setIcon(icon);
    if (creature == local && !local->isKnown())
        local->setKnown(true);
    return creature;
}

PaperdollPtr ProtocolGame::getPaperdoll(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint16_t id = msg.getU16();
    const uint8_t priority = msg.getU8();
    const uint8_t color = msg.getU8();
    const uint8_t head = msg.getU8();
    const uint8_t body = msg.getU8();
    const uint8_t legs = msg.getU8();
    const uint8_t feet = msg.getU8();
    const std::string shader = msg.getString();

    // Looked up after the whole entry is read, so an unknown id loses one paperdoll and not the
    // message.
    const PaperdollPtr registered = g_paperdolls.getById(id);
    if (!registered)
        return nullptr;
    // The changes go to a copy, as the registered paperdoll serves other creatures too. A colour
    // of 0 or an empty shader keeps the registered value; for the priority that value is 255, so 0
    // is a real priority.
    const PaperdollPtr paperdoll = registered->clone();
    if (priority != KeepPriority)
        paperdoll->setPriority(priority);
    if (color != 0)
        paperdoll->setColor(color);
    if (head != 0)
        paperdoll->setHeadColor(head);
    if (body != 0)
        paperdoll->setBodyColor(body);
    if (legs != 0)
        paperdoll->setLegsColor(legs);
    if (feet != 0)
        paperdoll->setFeetColor(feet);
    if (!shader.empty())
        paperdoll->setShader(shader);
    return paperdoll;
}

ThingPtr ProtocolGame::getMappedThing(const InputMessagePtr& message)
{
    const uint16_t x = message->getU16();
    // The first u16 decides the form. Both take six bytes: 2 + 4 with a creature id, 2 + 2 + 1 + 1
    // with a position and stack place. Either can return null after logging.
    if (x == CreatureIdMarker) {
        const uint32_t id = message->getU32();
        const CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getMappedThing: no creature with id {}", id);
        return creature;
    }
    const uint16_t y = message->getU16();
    const uint8_t z = message->getU8();
    const uint8_t stackPos = message->getU8();
    const Position position(x, y, z);
    ThingPtr thing = g_map.getThing(position, stackPos);
    if (!thing)
        g_logger.error("no thing at pos:{}, stackpos:{}", position.toString(), stackPos);
    return thing;
}

void ProtocolGame::addCreatureIcon(const InputMessagePtr& message, uint32_t creatureId)
{
    InputMessage& msg = *message;
    // An icon takes 1 + 1 + 2 = 4 bytes. The list is read before the creature is looked up, and a
    // count of 0 hands over an empty list, replacing the former icons.
    const std::vector<CreatureIcon> icons = wirecount::readList(msg, msg.getU8(), 4, [&] {
        CreatureIcon icon;
        icon.first = msg.getU8();
        icon.second = msg.getU8();
        icon.count = msg.getU16();
        return icon;
    });
    if (const CreaturePtr creature = g_map.getCreatureById(creatureId))
        creature->setIcons(icons);
    else
        g_logger.debug("ProtocolGame::addCreatureIcon: could not get creature with id {}", creatureId);
}

PreyMonster ProtocolGame::getPreyMonster(const InputMessagePtr& message)
{
    PreyMonster monster;
    monster.name = message->getString();
    monster.outfit = getOutfit(message, false);
    return monster;
}

// The 5 is the least an entry can take: two bytes of name length, one byte of look type 0 and two
// bytes of item look.
std::vector<PreyMonster> ProtocolGame::getPreyMonsters(const InputMessagePtr& message)
{
    // A name's length and the shortest outfit.
    return wirecount::readList(*message, message->getU8(), 5, [&] { return getPreyMonster(message); });
}

Imbuement ProtocolGame::getImbuementInfo(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    Imbuement imbuement;
    imbuement.id = msg.getU32();
    imbuement.name = msg.getString();
    imbuement.description = msg.getString();
    // From version 1510 the group arrives as a number, and the premium flag, success rate and
    // protection cost are not sent.
    const bool tiered = version() >= 1510;
    if (tiered) {
        imbuement.tier = msg.getU8();
        constexpr const char* Groups[] = {"Basic", "Intricate", "Powerful"};
        // Tier 0 is "Basic" and tier 2 "Powerful"; the test keeps a tier of 3 or more from reading
        // past the array.
        imbuement.group = imbuement.tier < 3 ? Groups[imbuement.tier] : "Unknown";
    } else {
        imbuement.group = msg.getString();
    }
    imbuement.imageId = msg.getU16();
    imbuement.duration = msg.getU32();
    // With tiers the && stops before getU8, so no byte is taken and the flag is false.
    imbuement.premiumOnly = !tiered && msg.getU8() != 0;
    const uint8_t count = msg.getU8();
    // A source needs at least 2 + 2 + 2 = 6 bytes, with an empty description; the reservation is
    // worked out from that and the count.
    imbuement.sources.reserve(wirecount::reservable(msg, count, 6));
    for (int i = 0; i < count; ++i) {
        const uint16_t itemId = msg.getU16();
        std::string description = msg.getString();
        const uint16_t itemCount = msg.getU16();
        const ItemPtr item = Item::create(itemId);
        item->setCount(itemCount);
        imbuement.sources.emplace_back(item, std::move(description));
    }
    imbuement.cost = msg.getU32();
    // The values that are no longer sent get fixed ones: certain success and no cost for
    // protection.
    if (tiered) {
        imbuement.successRate = 100;
        imbuement.protectionCost = 0;
    } else {
        imbuement.successRate = msg.getU8();
        imbuement.protectionCost = msg.getU32();
    }
    return imbuement;
}

uint8_t ProtocolGame::getMarketDescriptionCount(uint16_t version)
{
    // Tested from the newest version down, so the first match decides: 1505 gives 25, 1282 gives
    // 23 and 1281 gives 22. A new step has to go above the older ones.
    if (version >= 1510)
        return 26;
    if (version >= 1500)
        return 25;
    if (version >= 1282)
        return 23;
    if (version >= 1270)
        return 22;
    if (version >= 1100)
        return 17;
    return 15;
}
