/*
 * Checks paperdolls as registered templates, as single objects and as a list attached to a
 * creature. The manager registers a template by id and resolves its thing type when it is first
 * looked up, so tests that need a type call getById() first. A creature keeps its paperdolls
 * sorted, passes its direction on to them and calls their Lua handlers. Attach handlers wait for
 * the dispatcher's next poll, while detach handlers run at once. The tests follow these calls
 * through the recorded events.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "common/logcapture.h"
#include "lua/luacalls.h"
#include "kindstest.h"
#include "world/outfit.h"

namespace {

using PaperdollTest = KindsTest;

// Made without the manager, so nothing has resolved its thing type.
PaperdollPtr paperdoll(uint16_t id, uint8_t priority)
{
    auto result = std::make_shared<Paperdoll>(id, assetgen::SyntheticSet::Outfit);
    result->setPriority(priority);
    return result;
}

} // namespace

TEST_F(PaperdollTest, TemplatesAreRegisteredOnceAndResolveTheirTypeOnFirstUse)
{
    const auto cape = g_paperdolls.registerPaperdoll(5, assetgen::SyntheticSet::Outfit);
    ASSERT_NE(cape, nullptr);
    // Registration stores just the id of the thing. The type appears once getById() has run, as
    // checked below.
    EXPECT_EQ(cape->getThingType(), nullptr);
    {
        LogCapture log;
        // A taken id is refused even for a different thing, and the first template stays
        // registered.
        EXPECT_EQ(g_paperdolls.registerPaperdoll(5, 100), nullptr);
        EXPECT_EQ(log.count("PaperdollManager::register(5, 100): has already been registered."), 1u);
    }
    EXPECT_EQ(g_paperdolls.getById(5), cape);
    ASSERT_NE(cape->getThingType(), nullptr);
    EXPECT_EQ(cape->getThingType()->getId(), assetgen::SyntheticSet::Outfit);

    // Thing 2 is accepted here because registration does not check it. The lookup finds it
    // invalid, logs that and returns null.
    ASSERT_NE(g_paperdolls.registerPaperdoll(6, 2), nullptr);
    LogCapture log;
    EXPECT_EQ(g_paperdolls.getById(6), nullptr);
    EXPECT_EQ(g_paperdolls.getById(7), nullptr);
    EXPECT_EQ(log.count("PaperdollManager::getById(6): invalid thing with id 2."), 1u);
    EXPECT_EQ(log.count("PaperdollManager::getById(7): not found."), 1u);

    g_paperdolls.remove(5);
    EXPECT_EQ(g_paperdolls.getById(5), nullptr);
}

TEST_F(PaperdollTest, PercentsAddonsAndResetKeepTheirValues)
{
    Paperdoll doll(1, 1);
    // Stored as a byte of percents: 0.5 is 50. Opacity stops at 100 percent, while speed may use
    // the whole byte up to 255, hence 2.55 for 9.0. A NaN becomes 0.
    doll.setOpacity(0.5f);
    EXPECT_FLOAT_EQ(doll.getOpacity(), 0.5f);
    doll.setSpeed(1.5f);
    EXPECT_FLOAT_EQ(doll.getSpeed(), 1.5f);
    // Values a byte of percents cannot hold stay within it.
    doll.setOpacity(3.0f);
    EXPECT_FLOAT_EQ(doll.getOpacity(), 1.0f);
    doll.setSpeed(9.0f);
    EXPECT_FLOAT_EQ(doll.getSpeed(), 2.55f);
    doll.setSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(doll.getSpeed(), 0.f);

    // Addons are a bit mask that setAddon() adds to, and hasAddon() wants all the bits asked for.
    // After 2 alone the question for 3 fails; adding 1 makes the mask 3, and removing 2 leaves 1.
    doll.setAddon(2);
    EXPECT_TRUE(doll.hasAddon(2));
    EXPECT_FALSE(doll.hasAddon(3));
    doll.setAddon(1);
    EXPECT_TRUE(doll.hasAddon(3));
    doll.removeAddon(2);
    EXPECT_EQ(doll.getAddons(), 1u);

    doll.setColor(7);
    doll.setOnlyAddon(true);
    doll.setCanDrawOnUI(false);
    doll.setSizeFactor(2.f);
    doll.setOffset(-3, 4);
    // Changes one entry away from its default in both offset and order, so the loop after the
    // reset has something to find.
    doll.setMountDirOffset(Kvn::West, 1, 2, false);
    doll.reset();
    EXPECT_EQ(doll.getAddons(), 0u);
    EXPECT_FALSE(doll.isOnlyAddon());
    EXPECT_TRUE(doll.canDrawOnUI());
    EXPECT_FLOAT_EQ(doll.getSizeFactor(), 1.f);
    for (uint8_t direction = 0; direction < Paperdoll::DirectionCount; ++direction) {
        for (bool mounted : {false, true}) {
            const DirOffset& entry = doll.getDirOffset(direction, mounted);
            EXPECT_TRUE(entry.onTop && entry.x == 0 && entry.y == 0) << int(direction) << mounted;
        }
    }
    // The colours are not part of what reset() restores.
    EXPECT_EQ(doll.getHeadColor(), 7);
    EXPECT_EQ(doll.getFeetColor(), 7);
}

TEST_F(PaperdollTest, ColoursCanBeTakenFromAnOutfit)
{
    Outfit outfit;
    // Four different values, so a mix-up between body parts would show.
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    Paperdoll doll(1, 1);
    doll.setColorByOutfit(outfit);
    EXPECT_EQ(doll.getHeadColor(), 1);
    EXPECT_EQ(doll.getBodyColor(), 2);
    EXPECT_EQ(doll.getLegsColor(), 3);
    EXPECT_EQ(doll.getFeetColor(), 4);
}

// A script's direction past the four a paperdoll faces is refused, for each
// of the four setters of one direction's entry.
TEST_F(PaperdollTest, DirectionsPastTheFourAreIgnoredWithALog)
{
    // Pairs each setter with the name it logs and with the table it writes, mounted or not.
    struct Case
    {
        const char* operation;
        std::function<void(Paperdoll&, uint8_t)> set;
        bool mounted;
    };
    const Case cases[] = {
        {"Paperdoll::setDirOffset", [](Paperdoll& p, uint8_t d) { p.setDirOffset(d, 5, 6, false); }, false},
        {"Paperdoll::setMountDirOffset", [](Paperdoll& p, uint8_t d) { p.setMountDirOffset(d, 5, 6, false); }, true},
        {"Paperdoll::setOnTopByDir", [](Paperdoll& p, uint8_t d) { p.setOnTopByDir(d, false); }, false},
        {"Paperdoll::setMountOnTopByDir", [](Paperdoll& p, uint8_t d) { p.setMountOnTopByDir(d, false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        Paperdoll doll(1, 1);
        // West is 3, the last valid direction, so this also checks the upper end of the range. The
        // entry of the other table must keep its default.
        c.set(doll, Kvn::West);
        EXPECT_FALSE(doll.getDirOffset(Kvn::West, c.mounted).onTop);
        EXPECT_TRUE(doll.getDirOffset(Kvn::West, !c.mounted).onTop);
        LogCapture log;
        // NorthEast is 4, the first value past the range, and 200 is far beyond it. Each must log
        // once under the setter's own name.
        for (uint8_t direction : {uint8_t(Kvn::NorthEast), uint8_t(200)})
            c.set(doll, direction);
        EXPECT_EQ(log.count(std::string(c.operation) + ": direction 4 is not one of the 4 directions."), 1u);
        EXPECT_EQ(log.count(std::string(c.operation) + ": direction 200 is not one of the 4 directions."), 1u);
        // The refused directions must not reach another entry. Both 4 and 200 would wrap to 0
        // modulo 4, so a write there would show here.
        for (uint8_t direction = 0; direction < Kvn::West; ++direction)
            EXPECT_TRUE(doll.getDirOffset(direction, c.mounted).onTop) << int(direction);
    }
}

TEST_F(PaperdollTest, AClonesHoldsTheSourcesFieldsAndLuaFieldsOfItsOwn)
{
    const auto source = g_paperdolls.registerPaperdoll(3, assetgen::SyntheticSet::Outfit);
    // The lookup resolves the thing type, so the clone has a real type to take over.
    ASSERT_EQ(g_paperdolls.getById(3), source);
    source->setPriority(4);
    source->setColor(9);
    source->setAddons(5);
    source->setMountOffset(-2, 3);
    source->setOnTopByDir(Kvn::East, false);
    g_lua.runBuffer("function onTemplateAttach() end", "=handlers");
    // Pushes the function onto the Lua stack, from where luaSetField() takes it as the field's
    // value.
    g_lua.getGlobal("onTemplateAttach");
    source->luaSetField("onAttach");

    const auto copy = source->clone();
    EXPECT_EQ(copy->getId(), 3);
    EXPECT_EQ(copy->getPriority(), 4);
    EXPECT_EQ(copy->getLegsColor(), 9);
    EXPECT_EQ(copy->getAddons(), 5u);
    EXPECT_EQ(copy->getDirOffset(Kvn::South, true).x, -2);
    EXPECT_FALSE(copy->getDirOffset(Kvn::East, false).onTop);
    EXPECT_EQ(copy->getThingType(), source->getThingType());
    EXPECT_TRUE(copy->hasLuaField("onAttach"));

    g_lua.evaluateExpression("function() end");
    copy->luaSetField("onDetach");
    // The clone copies the Lua fields into a table of its own. With a shared table the new handler
    // would appear on the source too, and releasing the copy's table would take the source's
    // fields away.
    EXPECT_FALSE(source->hasLuaField("onDetach"));
    copy.get()->releaseLuaFieldsTable();
    EXPECT_TRUE(source->hasLuaField("onAttach"));
}

// Priority orders a creature's paperdolls; equal priorities keep their
// attach order, and detaching tells each paperdoll as it goes.
TEST_F(PaperdollTest, ACreaturesPaperdollsKeepPriorityOrderAndHearOfTheirDetaching)
{
    const auto owner = std::make_shared<Creature>();
    // A diagonal direction is reduced to one of the four a paperdoll has: NorthWest becomes West,
    // and attaching hands it over.
    owner->setDirection(Kvn::NorthWest);
    const auto a = paperdoll(10, 2);
    const auto b = paperdoll(11, 2);
    const auto first = paperdoll(12, 1);
    for (const auto& doll : {a, b, first}) {
        recordCall(*doll, "onAttach");
        recordCall(*doll, "onDetach");
        owner->attachPaperdoll(doll);
    }
    // A null paperdoll is ignored and leaves the list as it was.
    owner->attachPaperdoll(nullptr);
    // The priorities are 2, 2 and 1 in attach order, so the last one attached moves to the front
    // and the other two keep their order.
    EXPECT_EQ(owner->getPaperdolls(), (std::vector<PaperdollPtr>{first, a, b}));
    EXPECT_EQ(a->getDirection(), Kvn::West);
    EXPECT_EQ(owner->getPaperdollById(11), b);
    // Attaching is told at the next poll, with the owner.
    EXPECT_TRUE(events().empty());
    g_dispatcher.poll();
    EXPECT_EQ(events().size(), 3u);
    g_lua.evaluateExpression("last[1]");
    EXPECT_EQ(g_lua.popValue<CreaturePtr>(), owner);

    EXPECT_FALSE(owner->detachPaperdollById(99));
    // Empties the record, so the count below holds detach calls alone.
    g_lua.runBuffer("events = {}", "=reset");
    // The slot is matched against the priority, and all paperdolls that have it go: slot 2 takes
    // both a and b. Their handlers have run by the time the call returns, without a poll.
    EXPECT_TRUE(owner->detachPaperdollBySlot(2));
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(owner->getPaperdolls(), (std::vector<PaperdollPtr>{first}));
    EXPECT_FALSE(owner->detachPaperdollBySlot(2));
    EXPECT_TRUE(owner->hasPaperdoll(12));
    EXPECT_TRUE(owner->detachPaperdollById(12));
    EXPECT_TRUE(owner->getPaperdolls().empty());
}

TEST_F(PaperdollTest, ClearingDetachesEveryPaperdollEvenWhenAHandlerDetachesAnother)
{
    const auto owner = std::make_shared<Creature>();
    const auto a = paperdoll(1, 1);
    const auto b = paperdoll(2, 1);
    owner->attachPaperdoll(a);
    owner->attachPaperdoll(b);
    // Only b is recorded, so the number of events is the number of times b was told.
    recordCall(*b, "onDetach");
    // a's handler takes b off first: b hears it once.
    a->setLuaField("onDetach", LuaCppFunction([&](LuaInterface*) {
                       owner->detachPaperdollById(2);
                       return 0;
                   }));
    // The list shrinks while it is being cleared, because a's handler removes b. Clearing must
    // cope with that and must not tell b a second time.
    owner->clearPaperdolls();
    EXPECT_TRUE(owner->getPaperdolls().empty());
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(PaperdollTest, TurningTheOwnerTurnsOnlyPaperdollsWithAType)
{
    const auto owner = std::make_shared<Creature>();
    const auto typed = g_paperdolls.registerPaperdoll(1, assetgen::SyntheticSet::Outfit);
    // Resolves the type of the registered paperdoll. The other one is made directly with thing 0
    // and stays without a type.
    ASSERT_NE(g_paperdolls.getById(1), nullptr);
    const auto untyped = std::make_shared<Paperdoll>(2, 0);
    owner->attachPaperdoll(typed);
    owner->attachPaperdoll(untyped);
    // SouthEast is reduced to East for the typed paperdoll, while the untyped one keeps facing
    // South.
    owner->setDirection(Kvn::SouthEast);
    EXPECT_EQ(typed->getDirection(), Kvn::East);
    EXPECT_EQ(untyped->getDirection(), Kvn::South);
}
