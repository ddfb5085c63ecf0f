// The readers of things and creatures: items by their type's fields,
// creature records new, known and turned, outfits, paperdolls, mapped
// things, icons, prey monsters and imbuements.
#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "net/inputmessage.h"
#include "stdext/exception.h"
#include "wiretest.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/npc.h"
#include "world/paperdoll.h"
#include "world/paperdollmanager.h"
#include "world/player.h"
#include "things/thingtypemanager.h"
#include "world/tile.h"

namespace {

using namespace wiretypes;

// Calls the protocol's readers directly on hand-made bytes. A test can then check both the object
// returned and how much of the message is left, which shows whether a reader took exactly its own
// fields.
class ReaderTest : public WireTest
{
protected:
    // Turns hex text into a message ready for reading. No opcode is skipped, so the text starts
    // with the first field the reader expects.
    InputMessagePtr message(const std::string& hex)
    {
        const std::string bytes = gameBytes(hex);
        auto result = std::make_shared<InputMessage>();
        result->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return result;
    }

    // A 0x61 record at 1098 without features: ids, name, health 100,
    // direction, look type 1 with colours 1..4, light, speed, skull,
    // shield, unpassable byte.
    static std::string newCreature(uint32_t removeId, uint32_t id, uint8_t type, const std::string& name,
                                   const std::string& outfit = "01 01 02 03 04")
    {
        // Markers are u16 values, so 0x61 is written 61 00. Health 64 is 100, direction 02 is
        // south, and the light is intensity 5 with colour d7. Versions or features that add or
        // drop a field need a record of their own, as several tests below build.
        return "61 00 " + u32(removeId) + " " + u32(id) + fmt::format(" {:02x} ", type) + str(name) +
               " 64 02 " + outfit + " 05 d7 " + u16(220) + " 00 00 01";
    }
};

// Whether a count follows the id depends on the item's type, not on the message, so a wrong guess
// would shift everything after it.
TEST_F(ReaderTest, AnItemReadsItsCountOnlyWhenItsTypeHasOne)
{
    const auto msg = message(u16(Coins) + " 07 " + u16(Common) + " " + u16(Coins));
    const ItemPtr coins = m_protocol->getItem(msg);
    EXPECT_EQ(coins->getCountOrSubType(), 7);
    EXPECT_EQ(m_protocol->getItem(msg)->getId(), Common);
    // The second Coins id is left over to prove that Common took no count: had it read one, a
    // single byte would remain instead of two.
    EXPECT_EQ(msg->getUnreadSize(), 2);

    // With feature 104 the count is a u16. The value 300 does not fit in a byte, so a one-byte
    // read would give 44 and leave a byte behind.
    g_game.enableFeature(104);
    const auto wide = message(u16(Coins) + " " + u16(300));
    EXPECT_EQ(m_protocol->getItem(wide)->getCountOrSubType(), 300);
    EXPECT_TRUE(wide->eof());
}

// The messages are compared as well as the type, since the two readers throw the same exception
// class for different reasons.
TEST_F(ReaderTest, AnItemIdWithoutATypeOrAZeroMarkerThrows)
{
    try {
        m_protocol->getItem(message(u16(999)));
        // Reached only if nothing was thrown; it ends the test at once.
        FAIL();
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "ProtocolGame::getItem: unable to create item with invalid id 999");
    }
    try {
        m_protocol->getThing(message("00 00"));
        FAIL();
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "ProtocolGame::getThing: invalid thing id");
    }
    // The marker 0x64 is none of the creature markers 0x61, 0x62 and 0x63.
    EXPECT_THROW(m_protocol->getCreature(message("64 00")), stdext::exception);
}

// The byte after a container's id is its kind, which decides how many u32 values follow.
TEST_F(ReaderTest, ContainerKindsConsumeTheirPayloadAndKindFourWearsAHighlight)
{
    useVersion(1332, {18, 106});
    struct Case
    {
        const char* payload;
        int unread;
    };
    // Kind 01 has one u32, 03 and 09 have two, 0b has three, and 05 and 04 have none. A kind read
    // with the wrong length leaves bytes over or throws.
    const Case cases[] = {
        {"01 01 00 00 00", 0},
        {"03 01 00 00 00 02 00 00 00", 0},
        {"09 01 00 00 00 02 00 00 00", 0},
        {"0b 01 00 00 00 02 00 00 00 03 00 00 00", 0},
        {"05", 0},
        {"04", 0},
    };
    for (const Case& c : cases) {
        const auto msg = message(u16(Bag) + " " + c.payload);
        const ItemPtr bag = m_protocol->getItem(msg);
        EXPECT_EQ(msg->getUnreadSize(), c.unread) << c.payload;
        const bool highlighted = std::string(c.payload) == "04";
        const auto& effects = bag->getAttachedEffects();
        EXPECT_EQ(effects.size(), highlighted ? 1u : 0u) << c.payload;
        // Only kind 04 gets here. Its highlight is effect 252, permanent and with draw order 4.
        if (!effects.empty()) {
            const AttachedEffectPtr& effect = effects[0];
            EXPECT_EQ(effect->getThingType(), g_things.getThingType(252, ThingCategoryEffect).get());
            EXPECT_TRUE(effect->isPermanent());
            EXPECT_EQ(effect->getDrawOrder(), 4);
        }
    }

    // At 1098 with features 83 and 84 the payload has another layout: six bytes, here 01 with the
    // u32 9 and then 00. The two bytes of the Common id must stay unread.
    useVersion(1098, {18, 83, 84});
    const auto older = message(u16(Bag) + " 01 09 00 00 00 00 " + u16(Common));
    m_protocol->getItem(older);
    EXPECT_EQ(older->getUnreadSize(), 2);
}

// The type byte picks the class: 1 makes a monster, 2 an npc and 0 a player.
TEST_F(ReaderTest, ANewCreatureIsMadeByTypeWithItsFieldsAndOnCreate)
{
    // Counts the calls of the Lua hook in a global, which is read back at the end of the test.
    run("created = 0; function Creature:onCreate() created = created + 1 end");
    const auto msg = message(newCreature(0, 0x40000001, 1, "rat") + " " + newCreature(0, 0x50, 2, "sam") + " " +
                             newCreature(0, 0x51, 0, "eve"));
    // The condition runs first and reads the record, which puts the creature on the map; the
    // lookup by id then finds it. This also shows that a new creature is registered and not merely
    // returned.
    const CreaturePtr rat = m_protocol->getThing(msg) ? g_map.getCreatureById(0x40000001) : nullptr;
    ASSERT_TRUE(rat);
    EXPECT_TRUE(rat->isMonster());
    EXPECT_EQ(rat->getName(), "rat");
    EXPECT_EQ(rat->getHealthPercent(), 100);
    EXPECT_EQ(rat->getDirection(), Kvn::South);
    EXPECT_EQ(rat->getOutfit().getLookType(), Human);
    // The colours go on the wire as 1, 2, 3, 4, and the feet are the last of them.
    EXPECT_EQ(rat->getOutfit().getFeet(), 4);
    EXPECT_EQ(rat->getOwnLight().intensity, 5);
    EXPECT_EQ(rat->getSpeed(), 220);
    EXPECT_FALSE(rat->isPassable());
    EXPECT_TRUE(m_protocol->getThing(msg)->isNpc());
    EXPECT_TRUE(m_protocol->getThing(msg)->isPlayer());
    EXPECT_TRUE(msg->eof());
    // The expression leaves its value on the Lua stack, from where popValue takes it: one call for
    // each of the three creatures.
    g_lua.evaluateExpression("created");
    EXPECT_EQ(g_lua.popValue<int>(), 3);
}

// A 0x61 record carries the id to remove and the id to add, and comparing them decides between an
// update and a new creature.
TEST_F(ReaderTest, EqualIdsUpdateTheKnownCreatureAndOtherIdsForgetTheRemovedOne)
{
    const CreaturePtr first = m_protocol->getCreature(message(newCreature(0, 0x40000001, 1, "rat")));
    // Both ids are the same, so the existing object is kept and only its fields change. Pointers
    // held elsewhere stay valid.
    const CreaturePtr again = m_protocol->getCreature(message(newCreature(0x40000001, 0x40000001, 1, "big rat")));
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->getName(), "big rat");

    // The ids differ, so 0x40000001 leaves the map and a separate creature is made for 0x40000002.
    const CreaturePtr other = m_protocol->getCreature(message(newCreature(0x40000001, 0x40000002, 1, "bat")));
    EXPECT_NE(other, first);
    EXPECT_FALSE(g_map.getCreatureById(0x40000001));
    EXPECT_EQ(g_map.getCreatureById(0x40000002), other);
}

// These records have no type byte. The ids used are 0x10000000 for a player, 0x40000000 for a
// monster and 0x80000000 for an npc.
TEST_F(ReaderTest, BelowVersion910TheIdRangeTellsTheType)
{
    useVersion(900, {});
    const auto record = [](uint32_t id) {
        return "61 00 " + u32(0) + " " + u32(id) + " " + str("x") + " 64 02 01 01 02 03 04 00 d7 " + u16(100) +
               " 00 00 01";
    };
    const auto msg = message(record(0x10000000) + " " + record(0x40000000) + " " + record(0x80000000));
    EXPECT_TRUE(m_protocol->getThing(msg)->isPlayer());
    EXPECT_TRUE(m_protocol->getThing(msg)->isMonster());
    EXPECT_TRUE(m_protocol->getThing(msg)->isNpc());
    EXPECT_TRUE(msg->eof());
}

TEST_F(ReaderTest, AKnownRecordForAnUnknownIdLogsAndConsumesItsFields)
{
    LogCapture log;
    // A 0x62 record has one id and no type or name, since the receiver is expected to know the
    // creature already.
    const std::string known = "62 00 " + u32(77) + " 64 02 01 01 02 03 04 05 d7 " + u16(220) + " 00 00 01";
    const auto msg = message(known + " " + u16(Common));
    EXPECT_FALSE(m_protocol->getCreature(msg));
    EXPECT_EQ(log.count("ERROR: ProtocolGame::getCreature: server said that a creature is known, but it's not"), 1);
    // The fields were consumed although there was no creature to set them on; otherwise this read
    // would start inside the record and not at the Common id.
    EXPECT_EQ(m_protocol->getThing(msg)->getId(), Common);
}

// Zero in these three bytes means no change, while the square colour is applied each time.
TEST_F(ReaderTest, EmblemTypeAndIconOfZeroKeepTheOldValues)
{
    useVersion(1098, {18, 14, 41, 54});
    // Type byte, icon byte, square colour and its dropped u16 follow shield.
    const auto record = [](uint32_t removeId, uint8_t emblem, uint8_t type, uint8_t icon, uint8_t square) {
        return "61 00 " + u32(removeId) + " " + u32(0x40000001) + " 01 " + str("rat") + " 64 02 01 01 02 03 04 05 d7 " +
               u16(220) + fmt::format(" 00 00 {:02x} {:02x} {:02x} {:02x} 00 00 01", emblem, type, icon, square);
    };
    // Colour b4 shows the static square. The later ff hides it, so ff is a marker here and not a
    // colour.
    const CreaturePtr rat = m_protocol->getCreature(message(record(0, 2, 1, 3, 0xb4)));
    EXPECT_EQ(rat->getEmblem(), 2);
    EXPECT_EQ(rat->getType(), 1);
    EXPECT_EQ(rat->getIcon(), 3);
    EXPECT_TRUE(rat->isStaticSquareVisible());
    // The remove id equals the creature's id, so this updates the object already held in rat, and
    // the return value is not needed.
    m_protocol->getCreature(message(record(0x40000001, 0, 0, 0, 0xff)));
    EXPECT_EQ(rat->getEmblem(), 2);
    EXPECT_EQ(rat->getType(), 1);
    EXPECT_EQ(rat->getIcon(), 3);
    EXPECT_FALSE(rat->isStaticSquareVisible());
}

TEST_F(ReaderTest, TurnsChangeTheDirectionOfAKnownCreature)
{
    const CreaturePtr rat = m_protocol->getCreature(message(newCreature(0, 0x40000001, 1, "rat")));
    // A 0x63 record holds only the id, the direction (03 is west) and the unpassable byte.
    m_protocol->getCreature(message("63 00 " + u32(0x40000001) + " 03 01"));
    EXPECT_EQ(rat->getDirection(), Kvn::West);
    EXPECT_FALSE(rat->isPassable());
    LogCapture log;
    // Id 5 is unknown: the error is logged and nothing is returned, but direction and unpassable
    // byte are still read, leaving the two bytes of the next id.
    const auto unknown = message("63 00 " + u32(5) + " 01 00 " + u16(Common));
    EXPECT_FALSE(m_protocol->getCreature(unknown));
    EXPECT_EQ(log.count("ERROR: ProtocolGame::getCreature: invalid creature"), 1);
    EXPECT_EQ(unknown->getUnreadSize(), 2);
}

TEST_F(ReaderTest, OutfitsOfItemsEffectsAndInvalidLooks)
{
    LogCapture log;
    struct Case
    {
        std::string wire;
        uint8_t category;
        uint16_t lookType;
        uint16_t itemLook;
        const char* logged;
    };
    // Look type 0 is followed by a u16 item id instead of colours. An item id of 0 gives the
    // invisible effect, and an id without a type is logged and becomes 0. An unknown look type
    // such as 9 still has its four colours read before it is reset to 0.
    const Case cases[] = {
        {"00 00 00", ThingCategoryEffect, 0, Outfit::InvisibleItemLookType, nullptr},
        {"00 " + u16(Common), ThingCategoryItem, 0, Common, nullptr},
        {"00 " + u16(500), ThingCategoryItem, 0, 0, "ERROR: invalid outfit looktypeex 500"},
        {"09 01 02 03 04", ThingCategoryCreature, 0, 0, "ERROR: invalid outfit looktype 9"},
    };
    for (const Case& c : cases) {
        const auto msg = message(c.wire);
        const Outfit outfit = m_protocol->getOutfit(msg, true);
        EXPECT_EQ(outfit.getCategory(), c.category) << c.wire;
        EXPECT_EQ(outfit.getLookType(), c.lookType) << c.wire;
        EXPECT_EQ(outfit.getItemLookType(), c.itemLook) << c.wire;
        EXPECT_TRUE(msg->eof()) << c.wire;
    }
    // Checked after the reads are done, so a count of 1 also shows that none of the other cases
    // logged the same error.
    for (const Case& c : cases) {
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.wire;
        }
    }
    EXPECT_TRUE(m_protocol->getOutfit(message("00 00 00"), true).isInvisible());

    // Here the look type is a u16 and the outfit goes on after its colours: addons 3, mount 7 with
    // four colours of its own, three u16 values of which the last is the effect, and the shader
    // name.
    useVersion(1281, {18, 12, 42, 44, 118});
    const auto extras = message(u16(Human) + " 01 02 03 04 03 " + u16(7) + " 01 02 03 04 " + u16(1) + " " + u16(2) +
                                " " + u16(3) + " " + str("glow"));
    const Outfit outfit = m_protocol->getOutfit(extras, true);
    EXPECT_EQ(outfit.getAddons(), 3);
    EXPECT_EQ(outfit.getMount(), 7);
    EXPECT_EQ(outfit.getEffect(), 3);
    EXPECT_EQ(outfit.getShader(), "glow");
    EXPECT_TRUE(extras->eof());
    // A prey monster's outfit has no mount and no extras.
    const auto prey = message("01 " + str("rat") + " " + u16(Human) + " 01 02 03 04 00");
    const std::vector<PreyMonster> monsters = m_protocol->getPreyMonsters(prey);
    ASSERT_EQ(monsters.size(), 1u);
    EXPECT_EQ(monsters[0].name, "rat");
    EXPECT_TRUE(prey->eof());
}

// The record holds the id, the priority, the feet, head and body colours and four more bytes.
// Priority ff and a colour of 0 keep what was registered.
TEST_F(ReaderTest, PaperdollsAreCopiesWithTheWireColoursAndPriority)
{
    const PaperdollPtr registered = g_paperdolls.registerPaperdoll(5, Human);
    ASSERT_TRUE(registered);
    registered->setPriority(3);
    registered->setColor(9);
    const PaperdollPtr kept = m_protocol->getPaperdoll(message(u16(5) + " ff 00 00 07 00 00 00 00"));
    ASSERT_TRUE(kept);
    // The wire values are written to a copy; changing the registered paperdoll would carry them
    // over to later users of id 5.
    EXPECT_NE(kept, registered);
    EXPECT_EQ(kept->getPriority(), 3);
    EXPECT_EQ(kept->getHeadColor(), 9);
    EXPECT_EQ(kept->getBodyColor(), 7);
    // Nonzero values replace the registered ones: priority 1 for 3, and head colour 3 for 9.
    const PaperdollPtr recoloured = m_protocol->getPaperdoll(message(u16(5) + " 01 02 03 00 00 00 00 00"));
    EXPECT_EQ(recoloured->getPriority(), 1);
    EXPECT_EQ(recoloured->getFeetColor(), 2);
    EXPECT_EQ(recoloured->getHeadColor(), 3);
    // Id 6 is not registered, so nothing is returned, yet the whole record is read.
    const auto unknown = message(u16(6) + " 01 02 03 00 00 00 00 00");
    EXPECT_FALSE(m_protocol->getPaperdoll(unknown));
    EXPECT_TRUE(unknown->eof());
}

TEST_F(ReaderTest, AttachedEffectsOfTheRecordReplaceTheTemporaryOnes)
{
    useVersion(1098, {18, 103});
    const AttachedEffectPtr aura = g_attachedEffects.registerByThing(40, "aura", 1, ThingCategoryEffect);
    ASSERT_TRUE(aura);
    // With feature 103 a record ends with a count byte and that many u16 effect ids.
    const auto record = [](const std::string& effects) {
        return "61 00 " + u32(0) + " " + u32(0x40000001) + " 01 " + str("rat") + " 64 02 01 01 02 03 04 05 d7 " +
               u16(220) + " 00 00 01 " + effects;
    };
    // Two ids are sent but 41 is not registered, so it is skipped and one effect remains. That one
    // is a temporary copy and not the registered object.
    const CreaturePtr rat = m_protocol->getCreature(message(record("02 " + u16(40) + " " + u16(41))));
    ASSERT_EQ(rat->getAttachedEffects().size(), 1u);
    EXPECT_FALSE(rat->getAttachedEffects()[0]->isPermanent());
    EXPECT_NE(rat->getAttachedEffects()[0], aura);
    m_protocol->getCreature(message("62 00 " + u32(0x40000001) + " 64 02 01 01 02 03 04 05 d7 " + u16(220) +
                                    " 00 00 01 01 " + u16(40)));
    // Sending effect 40 again replaces the earlier copy; if it were added, there would be two.
    EXPECT_EQ(rat->getAttachedEffects().size(), 1u);
}

TEST_F(ReaderTest, MappedThingsByCreatureIdOrByPositionAndStack)
{
    const CreaturePtr rat = m_protocol->getCreature(message(newCreature(0, 0x40000001, 1, "rat")));
    const ItemPtr ground = Item::create(Ground);
    g_map.addThing(ground, Position(100, 100, 7), 0);
    // An x of ffff announces a creature id in place of a position.
    EXPECT_EQ(m_protocol->getMappedThing(message("ff ff " + u32(0x40000001))), rat);
    EXPECT_EQ(m_protocol->getMappedThing(message(pos(100, 100, 7) + " 00")), ground);
    LogCapture log;
    EXPECT_FALSE(m_protocol->getMappedThing(message("ff ff " + u32(3))));
    // The tile exists but has nothing at stack position 4, so the result is null and the error
    // names the place.
    EXPECT_FALSE(m_protocol->getMappedThing(message(pos(100, 100, 7) + " 04")));
    EXPECT_EQ(log.count("ERROR: ProtocolGame::getMappedThing: no creature with id 3"), 1);
    EXPECT_EQ(log.count("ERROR: no thing at pos:100,100,7, stackpos:4"), 1);
}

TEST_F(ReaderTest, IconListsReplaceTheCreaturesIconsInWireOrder)
{
    const CreaturePtr rat = m_protocol->getCreature(message(newCreature(0, 0x40000001, 1, "rat")));
    // The count 02, then two icons of two bytes and a u16 each: {1, 2, 3} and {4, 5, 6}.
    m_protocol->addCreatureIcon(message("02 01 02 " + u16(3) + " 04 05 " + u16(6)), 0x40000001);
    ASSERT_EQ(rat->getIcons().size(), 2u);
    EXPECT_EQ(rat->getIcons()[1], (CreatureIcon{4, 5, 6}));
    // No creature has id 9, but its icon is still read, so the message stays in step.
    const auto unknown = message("01 01 02 03 00");
    m_protocol->addCreatureIcon(unknown, 9);
    EXPECT_TRUE(unknown->eof());
}

TEST_F(ReaderTest, AForgedCountFailsAtItsFirstShortRead)
{
    // 255 icons announced, one there: the read past the end throws.
    EXPECT_THROW(m_protocol->addCreatureIcon(message("ff 01 02 03 00"), 1), stdext::exception);
    // The count announces 255 monsters and nothing follows, so the first name already fails.
    EXPECT_THROW(m_protocol->getPreyMonsters(message("ff")), stdext::exception);
}

TEST_F(ReaderTest, ImbuementsBeforeAndFromTheTieredVersion)
{
    const std::string common = u32(12) + " " + str("Vampirism") + " " + str("drains") + " ";
    // One source: the item id, its name, the amount 25 as a u16, and then the imbuement's cost of
    // 1500, which both layouts have at this place.
    const std::string sources = "01 " + u16(Coins) + " " + str("coin") + " " + u16(25) + " " + u32(1500);
    useVersion(1098, {18});
    // The older layout names the group in text and sends the premium byte 01, the success rate 5a,
    // which is 90, and the protection cost 300.
    const auto older = message(common + str("Life") + " " + u16(3) + " " + u32(72000) + " 01 " + sources + " 5a " +
                               u32(300));
    const Imbuement before = m_protocol->getImbuementInfo(older);
    EXPECT_EQ(before.group, "Life");
    EXPECT_TRUE(before.premiumOnly);
    EXPECT_EQ(before.successRate, 90);
    EXPECT_EQ(before.protectionCost, 300u);
    ASSERT_EQ(before.sources.size(), 1u);
    EXPECT_EQ(before.sources[0].first->getCountOrSubType(), 25);
    EXPECT_EQ(before.sources[0].second, "coin");
    EXPECT_TRUE(older->eof());

    useVersion(1510, {18});
    // From the tiered layout on, a byte stands for the group: 01 gives "Intricate", and a number
    // without a name, such as 07, gives "Unknown". Premium flag and success rate are not sent and
    // come out as false and 100.
    for (const auto& [tier, group] : {std::pair{"01", "Intricate"}, std::pair{"07", "Unknown"}}) {
        const auto tiered = message(common + tier + " " + u16(3) + " " + u32(72000) + " " + sources);
        const Imbuement after = m_protocol->getImbuementInfo(tiered);
        EXPECT_EQ(after.group, group);
        EXPECT_FALSE(after.premiumOnly);
        EXPECT_EQ(after.successRate, 100);
        EXPECT_EQ(after.cost, 1500u);
        EXPECT_TRUE(tiered->eof());
    }
}

TEST_F(ReaderTest, MarketDescriptionCountsByVersion)
{
    // The number of descriptions grows with the version, and several pairs sit close to a step:
    // 1099 has 15 and 1100 already 17. A wrong count would make the market reader stop too early
    // or run into the fields that follow.
    const std::pair<uint16_t, int> cases[] = {{1099, 15}, {1100, 17}, {1270, 22}, {1282, 23}, {1500, 25}, {1510, 26}};
    for (const auto& [version, count] : cases)
        EXPECT_EQ(ProtocolGame::getMarketDescriptionCount(version), count) << version;
}

} // namespace
