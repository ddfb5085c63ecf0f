// The messages of one creature: each property reaches the known creature,
// a creature the map does not know costs only its fields, squares, data
// kinds, moves, attached effects and paperdolls.
#include <functional>

#include "common/logcapture.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "wiretest.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/paperdoll.h"
#include "world/paperdollmanager.h"
#include "world/tile.h"

namespace {

using namespace wiretypes;

// Bit 30 is set in this id, so in the little-endian messages it reads 01 00 00 40 and is hard to
// mistake for 99, the id that no creature has.
constexpr uint32_t Rat = 0x40000001;

class CreatureMessagesTest : public WireTest
{
protected:
    void SetUp() override
    {
        WireTest::SetUp();
        g_lua.registerClass<Paperdoll>();
    }

    // A rat known to the map (and on no tile), made by the creature-data
    // message that carries a whole record.
    CreaturePtr makeRat()
    {
        // The id stands twice: first as the creature the message is about, then inside the record
        // that follows 61 00. The health byte 64 is 100 percent. The lookup afterwards returns
        // null if the record was not read to its end, which is why the tests assert the result
        // before using it.
        parse("8b " + u32(Rat) + " 00 61 00 " + u32(0) + " " + u32(Rat) + " 01 " + str("rat") +
              " 64 02 01 01 02 03 04 05 d7 " + u16(220) + " 00 00 01");
        return g_map.getCreatureById(Rat);
    }
};

TEST_F(CreatureMessagesTest, EachPropertyReachesTheKnownCreatureAndAnUnknownOneCostsOnlyItsFields)
{
    // One row is one message: `value` holds the bytes after the creature id, and `observe` turns
    // the resulting state into text, so properties of different types fit one table.
    struct Case
    {
        const char* name;
        uint8_t opcode;
        std::string value;
        std::function<std::string(const Creature&)> observe;
        std::string expected;
    };
    const Case cases[] = {
        {"health", 0x8c, "2a", [](const Creature& c) { return std::to_string(c.getHealthPercent()); }, "42"},
        {"light", 0x8d, "07 b4", [](const Creature& c) {
             return std::to_string(c.getOwnLight().intensity) + "/" + std::to_string(c.getOwnLight().color);
         }, "7/180"},
        {"outfit", 0x8e, "02 05 06 07 08", [](const Creature& c) {
             // The first byte, 02, is the look type. The body colour 06 is the second of the four
             // colour bytes, so a swapped colour order would show.
             return std::to_string(c.getOutfit().getLookType()) + " " + std::to_string(c.getOutfit().getBody());
         }, "2 6"},
        {"speed", 0x8f, u16(300) + " " + u16(250), [](const Creature& c) {
             // The wire carries the base speed first: 300, then 250, is read as speed 250 and base
             // speed 300. The passable row below is inverted: byte 00 makes the creature passable.
             return std::to_string(c.getSpeed()) + " " + std::to_string(c.getBaseSpeed());
         }, "250 300"},
        {"skull", 0x90, "03", [](const Creature& c) { return std::to_string(c.getSkull()); }, "3"},
        {"shield", 0x91, "04", [](const Creature& c) { return std::to_string(c.getShield()); }, "4"},
        {"passable", 0x92, "00", [](const Creature& c) { return std::to_string(c.isPassable()); }, "1"},
        {"type", 0x95, "02", [](const Creature& c) { return std::to_string(c.getType()); }, "2"},
        {"typing", 0x38, "01", [](const Creature& c) { return std::to_string(c.getTyping()); }, "1"},
        {"timed square", 0x86, "b4", [](const Creature& c) { return std::to_string(c.isTimedSquareVisible()); }, "1"},
    };
    // One rat serves all rows. Its state builds up from row to row, which is harmless because no
    // two rows look at the same property.
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    // For health the text is 8c, id 99, 2a, 8c, the rat's id, 2a. If the unknown id cost one byte
    // too few or too many, the second 8c would not be taken as an opcode and the rat would keep
    // its old value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same message for an unknown id first: the next one is still
        // read in step.
        parse(fmt::format("{:02x} ", c.opcode) + u32(99) + " " + c.value + fmt::format(" {:02x} ", c.opcode) + u32(Rat) +
              " " + c.value);
        EXPECT_EQ(c.observe(*rat), c.expected);
    }
}

TEST_F(CreatureMessagesTest, BelowVersion1059TheSpeedHasNoBaseSpeed)
{
    // Set before the rat is made, so that its record is read by the rules of 1058 too.
    useVersion(1058, {});
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    // Taken from the record rather than written as a number, since the point is that the speed
    // message leaves it alone.
    const uint16_t base = rat->getBaseSpeed();
    // The health message follows the two speed bytes directly. A reader that still expected a base
    // speed would swallow 8c 01 as 396, and the health would not become 17.
    parse("8f " + u32(Rat) + " " + u16(180) + " 8c " + u32(Rat) + " 11");
    EXPECT_EQ(rat->getSpeed(), 180);
    EXPECT_EQ(rat->getBaseSpeed(), base);
    EXPECT_EQ(rat->getHealthPercent(), 0x11);
}

TEST_F(CreatureMessagesTest, StaticSquaresTakeColourOneForZeroAndHideAt255)
{
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    // The byte after the id chooses the kind of square, 00 for static and 01 for timed; the last
    // byte is the colour.
    parse("93 " + u32(Rat) + " 00 00");
    EXPECT_TRUE(rat->isStaticSquareVisible());
    EXPECT_EQ(rat->getStaticSquareColor(), Color::from8bit(1));
    parse("93 " + u32(Rat) + " 00 ff");
    EXPECT_FALSE(rat->isStaticSquareVisible());
    // The timed square must not bring back the static one that ff has just hidden.
    parse("93 " + u32(Rat) + " 01 b4");
    EXPECT_TRUE(rat->isTimedSquareVisible());
    EXPECT_FALSE(rat->isStaticSquareVisible());
}

TEST_F(CreatureMessagesTest, CreatureDataKindsReadTheirFieldsAndVocationsNeedTheCreature)
{
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    // Kind 0b for the unknown id costs its one byte 05, kind 0c gives the rat vocation 6, and kind
    // 07 has no field at all, so the health message starts right behind it and sets 33 percent.
    parse("8b " + u32(99) + " 0b 05 8b " + u32(Rat) + " 0c 06 8b " + u32(Rat) + " 07 8c " + u32(Rat) + " 21");
    EXPECT_EQ(rat->getVocation(), 6);
    EXPECT_EQ(rat->getHealthPercent(), 0x21);
    parse("8b " + u32(Rat) + " 0e 01 01 02 " + u16(9));
    ASSERT_EQ(rat->getIcons().size(), 1u);
}

TEST_F(CreatureMessagesTest, AMovedCreatureLeavesItsTileForTheNewPosition)
{
    LogCapture log;
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    // A known creature need not stand anywhere. Without this tile the move would end in the second
    // error checked below.
    g_map.addThing(rat, Position(100, 100, 7));
    // Here ff ff takes the place of the x coordinate and announces a creature id; otherwise the
    // message names a position and an index on that tile, as in the next one.
    parse("6d ff ff " + u32(Rat) + " " + pos(101, 100, 7));
    EXPECT_EQ(rat->getPosition(), Position(101, 100, 7));
    EXPECT_EQ(tileThings(Position(100, 100, 7)), "");
    EXPECT_EQ(tileThings(Position(101, 100, 7)), "c" + std::to_string(Rat));
    // A reference to nothing, then a creature that stands on no tile.
    parse("6d " + pos(50, 50, 7) + " 01 " + pos(51, 50, 7));
    // Off its tile, the rat is still found by its id. The move therefore gets past the lookup and
    // fails at the removal, which has an error line of its own.
    g_map.removeThing(rat);
    parse("6d ff ff " + u32(Rat) + " " + pos(102, 100, 7));
    EXPECT_EQ(log.count("ERROR: ProtocolGame::parseCreatureMove: no creature found to move"), 1);
    EXPECT_EQ(log.count("ERROR: ProtocolGame::parseCreatureMove: unable to remove creature"), 1);
}

TEST_F(CreatureMessagesTest, AttachedEffectsArePrivateCopiesAndDetachByTheirId)
{
    ASSERT_TRUE(g_attachedEffects.registerByThing(40, "aura", 1, ThingCategoryEffect));
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    parse("34 " + u32(Rat) + " " + u16(40) + " 34 " + u32(99) + " " + u16(40));
    ASSERT_EQ(rat->getAttachedEffects().size(), 1u);
    // Compares pointers: the creature holds an object of its own, not the registered one that
    // other creatures are given copies of.
    EXPECT_NE(rat->getAttachedEffects()[0], g_attachedEffects.getById(40));
    // The copy keeps the registered id 40, which is all the detach message has to find it by.
    parse("35 " + u32(Rat) + " " + u16(40));
    EXPECT_TRUE(rat->getAttachedEffects().empty());
}

TEST_F(CreatureMessagesTest, PaperdollsAttachOnceAndDetachBySlotOrId)
{
    LogCapture log;
    // The messages refer to a paperdoll by its id 5, so it has to be registered before the first
    // of them is parsed.
    const PaperdollPtr registered = g_paperdolls.registerPaperdoll(5, Human);
    ASSERT_TRUE(registered);
    const CreaturePtr rat = makeRat();
    ASSERT_TRUE(rat);
    const std::string paperdoll = u16(5) + " ff 00 00 00 00 00 00 00";
    parse("3c " + u32(Rat) + " " + paperdoll + " 3c " + u32(Rat) + " " + paperdoll + " 3c " + u32(99) + " " + paperdoll);
    EXPECT_EQ(rat->getPaperdolls().size(), 1u);
    // One error for three messages: both attaches to the rat found their creature, and the second
    // was dropped as a duplicate without this line.
    EXPECT_EQ(log.count("ERROR: could not get creature with id 99"), 1);
    parse("3d " + u32(Rat) + " 00 " + u16(5));
    EXPECT_TRUE(rat->getPaperdolls().empty());
}

} // namespace
