/*
 * Checks how a Tile keeps its stack of things: the order by rank, the stack position of each
 * thing, and the flags, highlight and top things drawn from that stack. The tests drive a tile
 * through addThing, removeThing and clean, then read the results back. Several change an item's id
 * or its type in g_things while the item lies on the tile, because an addition reads the ranks as
 * they are now while the flags can stay as they were until a removal works them out again. The
 * type table, the clock, the map and the thing event switch are shared by all tiles, so a test
 * sets what it needs before it acts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/logcapture.h"
#include "world/creature.h"
#include "world/effect.h"
#include "world/map.h"
#include "worldtest.h"

namespace {

// Spells out an expected stack, bottom first. The list turns item and creature pointers into
// ThingPtr, so the result compares directly with what getThings, getCreatures and getEffects
// return.
std::vector<ThingPtr> stack(std::initializer_list<ThingPtr> things) { return things; }

} // namespace

class TileTest : public WorldTest
{
protected:
    // Empty at the start of each test, since gtest builds a new fixture object for each. It is
    // built directly and not through g_map, so a test that needs a tile of the map creates its
    // own.
    TilePtr m_tile = std::make_shared<Tile>(Position(100, 100, 7));
};

TEST_F(TileTest, ThingsStackByPriorityAndCommonItemsNewestFirst)
{
    const auto ground = item(worldtypes::Ground);
    const auto border = item(worldtypes::Border);
    const auto wall = item(worldtypes::Wall);
    const auto a = item(worldtypes::Common);
    const auto b = item(worldtypes::Common);
    const auto c = item(worldtypes::Common);
    // The things go on out of rank, with the ground after the common item and the wall, so the
    // order checked below comes from the ranks and not from the order of the calls.
    for (const auto& thing : {a, wall, border})
        m_tile->addThing(thing, -1);
    m_tile->addThing(ground, -1);
    m_tile->addThing(b, -1);
    // 255 asks for a place by priority just as -1 does, so c lands in front of b and not at the
    // end.
    m_tile->addThing(c, 255);
    // A newcomer of common rank takes the index of the first common item already there and pushes
    // it up: b goes in before a, then c before b.
    EXPECT_EQ(m_tile->getThings(), stack({ground, border, wall, c, b, a}));
    for (int i = 0; i < m_tile->getThingCount(); ++i) {
        EXPECT_EQ(m_tile->getThing(i)->getStackPos(), i);
        EXPECT_EQ(m_tile->getThing(i)->getPosition(), Position(100, 100, 7));
    }
    EXPECT_EQ(m_tile->getTopThing(), c);
    EXPECT_EQ(m_tile->getTopLookThing(), c);
    EXPECT_EQ(m_tile->getGround(), ground);
    EXPECT_EQ(m_tile->getItems().size(), 6u);

    // An explicit position is clamped to the stack's end.
    const auto placed = item(worldtypes::Common);
    // Six things lie on the tile, so 40 becomes index 6, behind a. By priority the same item would
    // have gone to index 3, in front of c.
    m_tile->addThing(placed, 40);
    EXPECT_EQ(m_tile->getThingStackPos(placed), 6);

    // Removal looks for this very thing and not for one of the same type, so a fresh common item
    // is not found and the stack stays as it is.
    EXPECT_FALSE(m_tile->removeThing(item(worldtypes::Common)));
    EXPECT_TRUE(m_tile->removeThing(border));
    EXPECT_EQ(border->getStackPos(), -1);
    EXPECT_EQ(m_tile->getThings(), stack({ground, wall, c, b, a, placed}));
    // The border left index 1, so whatever lay above it moves down by one: c goes from 3 to 2. The
    // thing that left reads -1.
    EXPECT_EQ(c->getStackPos(), 2);
}

TEST_F(TileTest, CreaturesStackNewestLastFrom854)
{
    // The rule turns at client 854. With 860 the second creature goes behind the first, and with
    // 850 it goes in front of it.
    for (const auto& [version, newestLast] : {std::pair{860, true}, std::pair{850, false}}) {
        useVersion(version);
        const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        const auto x = Creature::create();
        const auto y = Creature::create();
        tile->addThing(item(worldtypes::Ground), -1);
        tile->addThing(x, -1);
        tile->addThing(y, -1);
        const auto expected = newestLast ? stack({x, y}) : stack({y, x});
        EXPECT_EQ(tile->getCreatures(), expected) << version;
        EXPECT_EQ(tile->getFirstCreatureIndex(), 1);
        EXPECT_EQ(tile->getLastCreatureIndex(), 2);
        EXPECT_TRUE(tile->hasCreatures());
        EXPECT_FALSE(tile->isWalkable());
        // With true the creatures are left out of account, and the ground alone lets the tile be
        // walked on.
        EXPECT_TRUE(tile->isWalkable(true));
        // The top creature is the one with the lowest index among the creatures, so it is x for
        // 860 and y for 850.
        EXPECT_EQ(tile->getTopCreature(), expected.front());
    }
}

// A thing placed out of its rank, or a client that ranks splashes with the
// grounds from 800 down, leaves a stack out of the order of its ranks: a
// thing added by priority still goes where the ranks of the things now on
// the stack put it.
TEST_F(TileTest, AStackOutOfRankStillPlacesByPriority)
{
    struct Step
    {
        uint16_t type;
        // Handed to addThing as it is: -1 places by priority, any other number here is the index
        // to insert at.
        int stackPos;
        uint16_t version; // the client from this step on
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // Each number is the index of a step, so {2, 1, 0} says that the thing added last lies at
        // the bottom.
        std::vector<int> order; // the steps' things, bottom first
    };
    // An addition by priority walks up from the bottom and stops at the first thing that ranks too
    // high, even if lower ranks follow. In the first case the common item lies at 0 and the ground
    // at 1, so the border stops at once and goes in at 0. In the second the border goes in at 1
    // before the common item, and the last common item then takes index 2, below the older one and
    // the wall.
    const Case cases[] = {
        {"an item under the ground",
         {{worldtypes::Ground, -1, 1098}, {worldtypes::Common, 0, 1098}, {worldtypes::Border, -1, 1098}},
         {2, 1, 0}},
        {"a wall over the items",
         {{worldtypes::Ground, -1, 1098},
          {worldtypes::Common, -1, 1098},
          {worldtypes::Wall, 2, 1098},
          {worldtypes::Border, -1, 1098},
          {worldtypes::Common, -1, 1098}},
         {0, 3, 4, 1, 2}},
        {"a splash that becomes a ground",
         {{worldtypes::Ground, -1, 1098}, {worldtypes::Splash, -1, 1098}, {worldtypes::Border, -1, 760}},
         {0, 1, 2}},
        {"a splash that becomes an item",
         {{worldtypes::Ground, -1, 760}, {worldtypes::Splash, -1, 760}, {worldtypes::Common, -1, 1098}},
         {0, 2, 1}},
    };
    for (const Case& test : cases) {
        const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        std::vector<ThingPtr> things;
        for (const Step& step : test.steps)
            things.push_back(item(step.type));
        for (size_t i = 0; i < things.size(); ++i) {
            // The version is set before each addition because ranks depend on the client. In the
            // third case the splash counts as a ground by the time the border comes, so the border
            // passes it and goes to index 2. In the fourth it counts as an item again, so the new
            // common item stops in front of it at index 1.
            useVersion(test.steps[i].version, {18});
            tile->addThing(things[i], test.steps[i].stackPos);
        }
        std::vector<int> order;
        for (const ThingPtr& thing : tile->getThings())
            order.push_back(static_cast<int>(std::find(things.begin(), things.end(), thing) - things.begin()));
        EXPECT_EQ(order, test.order) << test.name;
        for (int i = 0; i < tile->getThingCount(); ++i)
            EXPECT_EQ(tile->getThing(i)->getStackPos(), i) << test.name;
        tile->clean();
    }
}

TEST_F(TileTest, AFullTileDropsTheThingAtTheLimit)
{
    // "max-things" is 10: the count before an insertion is held to it.
    m_tile->addThing(item(worldtypes::Ground), -1);
    std::vector<ItemPtr> commons;
    for (int i = 0; i < 10; ++i) {
        commons.push_back(item(worldtypes::Common));
        m_tile->addThing(commons.back(), -1);
    }
    // One more than the limit: the tenth common item found 10 things on the tile, which does not
    // exceed 10, so nothing was dropped.
    EXPECT_EQ(m_tile->getThingCount(), 11);
    const ThingPtr atLimit = m_tile->getThing(10);
    // Common items go in newest first, so the oldest one has been pushed to the end.
    EXPECT_EQ(atLimit, commons.front());
    const ThingPtr second = m_tile->getThing(9);
    // This time 11 things are there before the insertion, which exceeds 10. The new item goes in
    // at index 1 and moves the rest up, so the thing that was at 9 now sits at 10 and is dropped.
    // The oldest item, moved to 11 for a moment, slides back to 10.
    m_tile->addThing(item(worldtypes::Common), -1);
    EXPECT_EQ(m_tile->getThingCount(), 11);
    EXPECT_EQ(m_tile->getThingStackPos(second), -1);
    EXPECT_EQ(second->getStackPos(), -1);
    EXPECT_EQ(m_tile->getThing(10), atLimit);
}

TEST_F(TileTest, FlagsWalkabilitySpeedAndElevation)
{
    // Without a ground the speed falls back to 100, and the tile cannot be walked on.
    EXPECT_EQ(m_tile->getGroundSpeed(), 100);
    EXPECT_FALSE(m_tile->isWalkable());
    const auto ground = item(worldtypes::Ground);
    m_tile->addThing(ground, -1);
    EXPECT_EQ(m_tile->getGroundSpeed(), 150);
    EXPECT_TRUE(m_tile->isWalkable());

    const auto wall = item(worldtypes::Wall);
    m_tile->addThing(wall, -1);
    // The flags come from the wall alone: the ground adds none, as the 0 after the wall's removal
    // shows.
    EXPECT_EQ(m_tile->getFlags(), TileFlagNotWalkable | TileFlagOnBottom | TileFlagHookSouth);
    EXPECT_FALSE(m_tile->isWalkable());
    EXPECT_TRUE(m_tile->limitsFloorsView());
    EXPECT_TRUE(m_tile->isClickable());
    m_tile->removeThing(wall);
    EXPECT_EQ(m_tile->getFlags(), 0u);

    const auto first = item(worldtypes::Raised);
    const auto second = item(worldtypes::Raised);
    m_tile->addThing(first, -1);
    m_tile->addThing(second, -1);
    // Elevation is counted per thing, so two raised items reach level 2, and taking one away
    // leaves level 1 and not 0.
    EXPECT_TRUE(m_tile->hasElevation(2));
    EXPECT_TRUE(m_tile->hasFlag(TileFlagElevatedBelow));
    EXPECT_EQ(m_tile->getDrawElevation(), 16);
    m_tile->removeThing(first);
    EXPECT_TRUE(m_tile->hasElevation(1));
    EXPECT_FALSE(m_tile->hasElevation(2));
    m_tile->removeThing(second);
    EXPECT_FALSE(m_tile->hasElevation(1));
    EXPECT_EQ(m_tile->getDrawElevation(), 0);

    const auto widget = std::make_shared<UIWidget>();
    m_tile->attachWidget(widget);
    m_tile->attachEffect(AttachedEffect::create(worldtypes::Effect, ThingCategoryEffect));
    // Clearing reaches beyond the stack: the attached effects go, and the attached widget is
    // destroyed and struck from g_attachedWidgets. All of it must be gone for isCompletelyEmpty to
    // hold.
    m_tile->clean();
    EXPECT_TRUE(m_tile->isEmpty());
    EXPECT_TRUE(m_tile->getAttachedEffects().empty());
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_FALSE(g_attachedWidgets.isWidgetRecorded(widget));
    EXPECT_TRUE(m_tile->getAttachedWidgets().empty());
    EXPECT_EQ(ground->getStackPos(), -1);
    EXPECT_TRUE(m_tile->isCompletelyEmpty());
}

TEST_F(TileTest, CleaningATileTellsEachOfItsThingsThatItLeft)
{
    const auto first = Creature::create();
    const auto second = Creature::create();
    m_tile->addThing(first, -1);
    m_tile->addThing(second, -1);
    m_tile->addThing(item(worldtypes::Common), -1); // held by the tile alone
    // The tile may hold the last reference to a thing, as it does for the common item, so each
    // thing has to stay alive until it has been told that it left.
    m_tile->clean();
    EXPECT_TRUE(m_tile->isEmpty());
    for (const auto& creature : {first, second}) {
        EXPECT_EQ(creature->getStackPos(), -1);
        EXPECT_EQ(creature->getOldPosition(), m_tile->getPosition()) << "told it disappeared";
    }
}

TEST_F(TileTest, TimerLimitIsThreeHundredSeconds)
{
    EXPECT_EQ(m_tile->getTimer(), 0);
    // The clock counts microseconds and the timer milliseconds. The timer starts at 5000 s, and at
    // 5100 s it has used up 100000 of its 300000 ms, which leaves 200000.
    g_clock.setMicros(5'000'000'000);
    EXPECT_TRUE(m_tile->setTimer(300000, Color::red));
    EXPECT_EQ(m_tile->getTimer(), 300000);
    g_clock.setMicros(5'100'000'000);
    EXPECT_EQ(m_tile->getTimer(), 200000);
    LogCapture log;
    // A refused value is logged once and leaves the running timer as it was.
    EXPECT_FALSE(m_tile->setTimer(300001, Color::red));
    EXPECT_EQ(log.count("Max tile timer value is 300000 (300s)!"), 1u);
    EXPECT_EQ(m_tile->getTimer(), 200000);
}

TEST_F(TileTest, SelectionMarksTheHighlightedThing)
{
    const auto ground = item(worldtypes::Ground);
    const auto top = item(worldtypes::Common);
    m_tile->addThing(ground, -1);
    m_tile->addThing(top, -1);
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    // Selecting marks the thing at the highlighted index, here the common item at 1 and not the
    // ground.
    m_tile->select();
    EXPECT_TRUE(top->isMarked());
    m_tile->unselect();
    EXPECT_FALSE(top->isMarked());
    EXPECT_FALSE(m_tile->isSelected());
}

TEST_F(TileTest, TheHighlightFollowsAddsAndRemovalsAndMarksWhileSelected)
{
    const auto ground = item(worldtypes::Ground);
    const auto wall = item(worldtypes::Wall);
    const auto lower = item(worldtypes::Common);
    const auto upper = item(worldtypes::Common);
    for (const auto& thing : {ground, wall, lower, upper})
        m_tile->addThing(thing, -1);
    ASSERT_EQ(m_tile->getThings(), stack({ground, wall, upper, lower}));
    m_tile->select();
    EXPECT_EQ(m_tile->getHighlightedIndex(), 2);
    EXPECT_TRUE(upper->isMarked());

    // The highlight stays on the same thing while its index drops from 2 to 1 with the ground
    // gone.
    m_tile->removeThing(ground);
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    // The index stays 1 but the thing changes: lower slides into the place of upper, so the mark
    // has to move although the number does not.
    m_tile->removeThing(upper);
    EXPECT_FALSE(upper->isMarked());
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    EXPECT_TRUE(lower->isMarked());
    // No common thing left: the wall, from the top of the stack down.
    m_tile->removeThing(lower);
    EXPECT_FALSE(lower->isMarked());
    EXPECT_EQ(m_tile->getHighlightedIndex(), 0);
    EXPECT_TRUE(wall->isMarked());
    m_tile->removeThing(wall);
    EXPECT_EQ(m_tile->getHighlightedIndex(), -1);

    // Still selected: a common thing that joins is marked, the one it
    // covers no longer.
    m_tile->addThing(ground, -1);
    // A ground alone gives nothing to highlight, even on a selected tile.
    EXPECT_EQ(m_tile->getHighlightedIndex(), -1);
    m_tile->addThing(lower, -1);
    EXPECT_TRUE(lower->isMarked());
    m_tile->addThing(upper, -1);
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    EXPECT_TRUE(upper->isMarked());
    EXPECT_FALSE(lower->isMarked());
}

TEST_F(TileTest, AnAdditionHighlightsByTheTypesAsTheyAreNow)
{
    // The common item's type turns on top: the item above the new border's
    // place is no longer one a selection marks as common, and the wall
    // under it is marked instead.
    const std::vector<ThingPtr> before = {item(worldtypes::Ground), item(worldtypes::Wall), item(worldtypes::Common)};
    for (const auto& thing : before)
        m_tile->addThing(thing, -1);
    EXPECT_EQ(m_tile->getHighlightedIndex(), 2);
    // The flag is set on the type, so it reaches the item already on the tile. The tile is not
    // told, and the item keeps its place at the end of the stack.
    g_things.getThingType(worldtypes::Common, ThingCategoryItem)->setFlagBit(3, true);
    const auto border = item(worldtypes::Border);
    m_tile->addThing(border, -1);
    EXPECT_EQ(m_tile->getThings(), stack({before[0], border, before[1], before[2]}));
    // The same number as before, but another thing: index 2 held the common item, and now holds
    // the wall that the border pushed up from 1.
    EXPECT_EQ(m_tile->getHighlightedIndex(), 2);
    g_things.getThingType(worldtypes::Common, ThingCategoryItem)->setFlagBit(3, false);
}

TEST_F(TileTest, TheHighlightGoesByTheFlagsAsTheLastRemovalLeftThem)
{
    // The wall becomes a common item on the tile: the flags keep the
    // wall's until a removal works them out again.
    const auto ground = item(worldtypes::Ground);
    const auto changing = item(worldtypes::Wall);
    m_tile->select();
    m_tile->addThing(ground, -1);
    m_tile->addThing(changing, -1);
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    // Changes this item alone and leaves the tile's flags untouched.
    changing->setId(worldtypes::Common);
    const auto border = item(worldtypes::Border);
    m_tile->addThing(border, -1);
    EXPECT_FALSE(m_tile->hasFlag(TileFlagCommon));
    // The flags still say that there is no common item, so none is looked for, and the changed
    // item no longer fits the search for the other kinds.
    EXPECT_EQ(m_tile->getHighlightedIndex(), -1);
    EXPECT_FALSE(changing->isMarked());

    // Taking the border off makes the tile count its flags again from the things left. The common
    // flag appears, and the item at index 1 is highlighted and marked.
    m_tile->removeThing(border);
    EXPECT_TRUE(m_tile->hasFlag(TileFlagCommon));
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    EXPECT_TRUE(changing->isMarked());
}

TEST_F(TileTest, AnItemThatTakesAnotherIdStacksAndFlagsAsItsNewType)
{
    const auto ground = item(worldtypes::Ground);
    const auto changing = item(worldtypes::Common);
    const auto leaving = item(worldtypes::Common);
    for (const auto& thing : {ground, changing, leaving})
        m_tile->addThing(thing, -1);
    changing->setId(worldtypes::Blocker);
    // Serves to have the flags counted again, now with the new type of the item that stays.
    m_tile->removeThing(leaving);
    EXPECT_FALSE(m_tile->isLookPossible());

    // Now a border: a common item goes on top of it.
    changing->setId(worldtypes::Border);
    const auto later = item(worldtypes::Common);
    m_tile->addThing(later, -1);
    // If the changed item still ranked as common, the later one would have gone in front of it, at
    // index 1.
    EXPECT_EQ(m_tile->getThings(), stack({ground, changing, later}));
    m_tile->removeThing(later);
    EXPECT_TRUE(m_tile->isLookPossible());

    // Off the tile, it becomes a wall and comes back as one.
    m_tile->removeThing(changing);
    changing->setId(worldtypes::Wall);
    m_tile->addThing(changing, -1);
    EXPECT_FALSE(m_tile->isWalkable());
    EXPECT_EQ(m_tile->getThings(), stack({ground, changing}));
}

TEST_F(TileTest, ARemovalReadsTheTypesAndOutfitsAsTheyAreNow)
{
    const auto ground = item(worldtypes::Ground);
    const auto common = item(worldtypes::Common);
    const auto creature = Creature::create();
    Outfit outfit;
    outfit.setLookType(worldtypes::Human);
    creature->setOutfit(outfit);
    const auto leaving = item(worldtypes::Common);
    // The list names ThingPtr because no common type can be deduced from item and creature
    // pointers in one braced list.
    for (const auto& thing : std::initializer_list<ThingPtr>{ground, common, creature, leaving})
        m_tile->addThing(thing, -1);
    ASSERT_TRUE(m_tile->isPathable());
    ASSERT_FALSE(m_tile->hasFlag(TileFlagLight));

    // The common type stops paths, and the creature takes a look that
    // gives light.
    g_things.getThingType(worldtypes::Common, ThingCategoryItem)->setPathable(false);
    g_things.getThingType(worldtypes::Horse, ThingCategoryCreature)->setFlagBit(22, true);
    outfit.setLookType(worldtypes::Horse);
    creature->setOutfit(outfit);
    m_tile->removeThing(leaving);
    EXPECT_FALSE(m_tile->isPathable());
    EXPECT_TRUE(m_tile->hasFlag(TileFlagLight));

    // A type drawn with no opacity is not highlighted.
    m_tile->removeThing(creature);
    EXPECT_EQ(m_tile->getHighlightedIndex(), 1);
    g_things.getThingType(worldtypes::Common, ThingCategoryItem)->setOpacity(0);
    // With the ground gone the common item moves to index 0 and would be highlighted there if its
    // type were still visible.
    m_tile->removeThing(ground);
    EXPECT_EQ(m_tile->getHighlightedIndex(), -1);
}

TEST_F(TileTest, AThingListsOpacityReachesItemsAlreadyOnATile)
{
    const auto ground = item(worldtypes::Ground);
    const auto common = item(worldtypes::Common);
    m_tile->addThing(ground, -1);
    m_tile->addThing(common, -1);
    ASSERT_EQ(m_tile->getHighlightedIndex(), 1);

    // The list makes the common type invisible: nothing left to highlight.
    ::writeFile(m_dir.file("list.kzml"), "items\n  103\n    opacity: 0\n");
    ASSERT_TRUE(g_things.loadKzml("list.kzml"));
    // The removal makes the tile look for its highlight again, and so brings the loaded opacity
    // into play.
    m_tile->removeThing(ground);
    EXPECT_EQ(m_tile->getHighlightedIndex(), -1);
}

TEST_F(TileTest, AThingEventIsRaisedOnlyWhileTheSwitchIsOn)
{
    recordEvent(*m_tile, "onAddThing");
    recordEvent(*m_tile, "onRemoveThing");
    const auto thing = item(worldtypes::Common);
    m_tile->addThing(thing, -1);
    // The switch is static and holds for every tile. The first addition came before it was turned
    // on and so leaves no event, and it is turned off again so that later tests do not inherit it.
    Tile::setThingLuaCallback(true);
    m_tile->removeThing(thing);
    m_tile->addThing(thing, -1);
    Tile::setThingLuaCallback(false);
    EXPECT_EQ(events(), (std::vector<std::string>{"onRemoveThing", "onAddThing"}));
}

TEST_F(TileTest, AHangingItemFollowsTheHookOfItsTile)
{
    g_map.init();
    const TilePtr tile = g_map.createTile(m_tile->getPosition());
    // The wall gives the tile TileFlagHookSouth, and the picture hung there then takes pattern 1.
    // The wall has to be there before the picture is looked at.
    tile->addThing(item(worldtypes::Wall), -1);
    const auto picture = item(worldtypes::Picture);
    tile->addThing(picture, -1);
    EXPECT_EQ(picture->getPatternX(), 1);
    g_map.clean();
}

namespace {

// Stands in for the map's effects: on the tile, never on its stack.
class TestEffect : public Effect
{
public:
    explicit TestEffect(uint16_t id) { setId(id); }
    // Counts instead of starting the run.
    void onAppear() override { ++appeared; }
    // Shows that addThing calls onAppear exactly once for an effect.
    int appeared{0};
};

} // namespace

TEST_F(TileTest, EffectsStayOffTheStack)
{
    // Of two ids: neither waits for the other.
    const auto first = std::make_shared<TestEffect>(2);
    const auto second = std::make_shared<TestEffect>(3);
    m_tile->addThing(first, -1);
    m_tile->addThing(second, -1);
    // isEmpty asks for the stack alone, while isCompletelyEmpty counts the effects too.
    EXPECT_TRUE(m_tile->isEmpty());
    EXPECT_FALSE(m_tile->isCompletelyEmpty());
    // Effects without the top-effect flag go in front.
    EXPECT_EQ(m_tile->getEffects(), stack({second, first}));
    EXPECT_EQ(first->appeared, 1);
    EXPECT_EQ(first->getPosition(), m_tile->getPosition());
    EXPECT_TRUE(m_tile->removeThing(first));
    // The first removal took the effect out of the list, so a second one finds nothing and returns
    // false.
    EXPECT_FALSE(m_tile->removeThing(first));
    EXPECT_EQ(m_tile->getEffects(), stack({second}));
}

TEST_F(TileTest, TopThingsOfAStack)
{
    const auto ground = item(worldtypes::Ground);
    const auto wall = item(worldtypes::Wall);
    const auto splash = item(worldtypes::Splash);
    const auto top = item(worldtypes::OnTop);
    m_tile->addThing(ground, -1);
    m_tile->addThing(wall, -1);
    m_tile->addThing(top, -1);
    // Without common things: the last thing, and the bottom for looking.
    EXPECT_EQ(m_tile->getTopThing(), top);
    EXPECT_EQ(m_tile->getTopLookThing(), ground);
    EXPECT_EQ(m_tile->getTopMoveThing(), ground);

    m_tile->addThing(splash, -1);
    const auto common = item(worldtypes::Common);
    m_tile->addThing(common, -1);
    // The splash shares the end of the stack with the common items, so a common item that comes
    // later goes in front of it.
    EXPECT_EQ(m_tile->getThings(), stack({ground, wall, top, common, splash}));
    EXPECT_EQ(m_tile->getTopThing(), common);
    EXPECT_EQ(m_tile->getTopUseThing(), common);
    EXPECT_EQ(m_tile->getTopMultiUseThing(), common);
    EXPECT_EQ(m_tile->getTopMoveThing(), common);
    EXPECT_EQ(m_tile->getMinimapColor(), 255);

    m_tile->removeThing(common);
    // A splash alone is used through the thing below it.
    EXPECT_EQ(m_tile->getTopMultiUseThing(), top);
    EXPECT_EQ(m_tile->getTopUseThing(), top);
}
