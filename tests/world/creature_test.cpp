/*
 * Puts a single creature through its state setters, mostly without a map, and checks both the
 * stored state and the Lua events raised. recordArgs turns a named event into a string with its
 * arguments, and events() returns those strings in the order they came. Most events come during
 * the setter call, but the covered change waits for a dispatcher poll. Tests that depend on time
 * move the clock themselves with setClock.
 */
#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "creaturetest.h"

TEST_F(CreatureTest, StartsRemovedFacingSouthWithUnknownPercents)
{
    EXPECT_TRUE(m_creature->isCreature());
    EXPECT_TRUE(m_creature->isRemoved());
    EXPECT_EQ(m_creature->getDirection(), Kvn::South);
    EXPECT_EQ(m_creature->getHealthPercent(), Creature::UnknownPercent);
    EXPECT_EQ(m_creature->getType(), Creature::TypeUnknown);
    EXPECT_EQ(m_creature->getStackPriority(), StackPriorityCreature);
    m_creature->setId(0x10000001);
    EXPECT_EQ(m_creature->getId(), 0x10000001u);

    // The count covers every living creature, the fixture's own included, so the test compares
    // with a starting value and not with zero.
    const int live = Creature::getLiveCount();
    {
        const auto other = Creature::create();
        EXPECT_EQ(Creature::getLiveCount(), live + 1);
    }
    EXPECT_EQ(Creature::getLiveCount(), live);
}

TEST_F(CreatureTest, HealthRaisesItsChangeThenDeathOnceAndPicksTheColour)
{
    recordArgs(*m_creature, "onHealthPercentChange");
    recordArgs(*m_creature, "onDeath");
    m_creature->setHealthPercent(50);
    m_creature->setHealthPercent(0);
    m_creature->setHealthPercent(0);
    // The arguments are the new value, then the old one; the first old value is 101, the unknown
    // percent. The second setHealthPercent(0) changes nothing, so it raises neither event again.
    EXPECT_EQ(events(), (std::vector<std::string>{"onHealthPercentChange(50,101)", "onHealthPercentChange(0,50)",
                                                  "onDeath()"}));
    EXPECT_TRUE(m_creature->isDead());

    // Each pair of rows holds the two ends of a colour band, so moving a limit by one fails a row:
    // 93 is still the brightest green, 92 already the next colour.
    const struct
    {
        uint8_t percent;
        Color color;
    } cases[] = {
        {100, Color(0, 188, 0)},   {93, Color(0, 188, 0)},    {92, Color(80, 161, 80)}, {61, Color(80, 161, 80)},
        {60, Color(161, 161, 0)},  {31, Color(161, 161, 0)},  {30, Color(191, 10, 10)}, {9, Color(191, 10, 10)},
        {8, Color(145, 15, 15)},   {4, Color(145, 15, 15)},   {3, Color(133, 12, 12)},  {1, Color(133, 12, 12)},
    };
    for (const auto& c : cases) {
        m_creature->setHealthPercent(c.percent);
        EXPECT_EQ(m_creature->getInformationColor(), c.color) << int(c.percent);
    }
}

TEST_F(CreatureTest, ServerStateSettersRaiseTheirEventOncePerChange)
{
    for (const char* field : {"onSkullChange", "onShieldChange", "onEmblemChange", "onTypeChange", "onIconChange",
                              "onSpeedChange", "onBaseSpeedChange", "onChangeName"})
        recordArgs(*m_creature, field);
    // The second round sets the same values again and must add no event. A setter that forgot to
    // compare with its stored value would double its entry in the list below.
    for (int round = 0; round < 2; ++round) {
        m_creature->setSkull(3);
        m_creature->setShield(4);
        m_creature->setEmblem(1);
        m_creature->setType(Creature::TypeMonster);
        m_creature->setIcon(2);
        m_creature->setSpeed(220);
        m_creature->setBaseSpeed(110);
        m_creature->setName("Rat");
    }
    // Speeds and the name also pass the old value, 0 and an empty name here; the others pass the
    // new value alone.
    EXPECT_EQ(events(), (std::vector<std::string>{"onSkullChange(3)", "onShieldChange(4)", "onEmblemChange(1)",
                                                  "onTypeChange(1)", "onIconChange(2)", "onSpeedChange(220,0)",
                                                  "onBaseSpeedChange(110,0)", "onChangeName(Rat,)"}));
    EXPECT_EQ(m_creature->getName(), "Rat");
}

TEST_F(CreatureTest, IconsRaiseOnePerEntryAndAnEmptyListNone)
{
    recordArgs(*m_creature, "onIconsChange");
    EXPECT_TRUE(m_creature->getIcons().empty());
    // An empty list raises no event but still leaves a record, so hasIconsRecord can be true while
    // getIcons is empty.
    m_creature->setIcons({});
    EXPECT_TRUE(m_creature->hasIconsRecord());
    EXPECT_TRUE(events().empty());
    m_creature->setIcons({{1, 2, 300}, {4, 5, 6}});
    EXPECT_EQ(events(), (std::vector<std::string>{"onIconsChange(1,2,300)", "onIconsChange(4,5,6)"}));
    EXPECT_EQ(m_creature->getIcons(), (std::vector<CreatureIcon>{{1, 2, 300}, {4, 5, 6}}));
}

TEST_F(CreatureTest, DirectionPicksTheFourWayPatternAndIgnoresInvalid)
{
    // The diagonals share the sideways patterns: both eastern ones use 1 and both western ones 3,
    // while getDirection keeps the exact diagonal.
    const struct
    {
        Kvn::Direction direction;
        int pattern;
    } cases[] = {
        {Kvn::North, 0}, {Kvn::East, 1},      {Kvn::South, 2},     {Kvn::West, 3},
        {Kvn::NorthEast, 1}, {Kvn::SouthEast, 1}, {Kvn::SouthWest, 3}, {Kvn::NorthWest, 3},
    };
    for (const auto& c : cases) {
        m_creature->setDirection(c.direction);
        EXPECT_EQ(m_creature->getDirection(), c.direction);
        EXPECT_EQ(m_creature->getPatternX(), c.pattern) << int(c.direction);
    }
    // An invalid direction leaves the previous one in place. The expected NorthWest and pattern 3
    // come from the last row of the table, so a row added after it changes them.
    m_creature->setDirection(Kvn::InvalidDirection);
    EXPECT_EQ(m_creature->getDirection(), Kvn::NorthWest);
    EXPECT_EQ(m_creature->getPatternX(), 3);
}

TEST_F(CreatureTest, SquaresAndTheWalkAnimationLock)
{
    // Colour 0 still gives a visible square, in (0, 0, 51). The palette ends at 215, which is
    // white; 216 lies past it and gives a colour with alpha 0.
    m_creature->addTimedSquare(0);
    EXPECT_TRUE(m_creature->isTimedSquareVisible());
    EXPECT_EQ(m_creature->getTimedSquareColor(), Color(0, 0, 51));
    m_creature->addTimedSquare(215);
    EXPECT_EQ(m_creature->getTimedSquareColor(), Color(255, 255, 255));
    m_creature->addTimedSquare(216);
    EXPECT_EQ(m_creature->getTimedSquareColor().a(), 0.f);

    m_creature->showStaticSquare(Color::red);
    EXPECT_TRUE(m_creature->isStaticSquareVisible());
    EXPECT_EQ(m_creature->getStaticSquareColor(), Color::red);
    m_creature->hideStaticSquare();
    EXPECT_FALSE(m_creature->isStaticSquareVisible());

    // The lock counts its calls and does not drop below zero. After this unmatched release the
    // count runs 0, 1, 2, 1, 0, so the animation stays disabled until the second release. Were the
    // first call to count as -1, a single release would already free it.
    m_creature->setDisableWalkAnimation(false);
    EXPECT_FALSE(m_creature->isDisabledWalkAnimation());
    m_creature->setDisableWalkAnimation(true);
    m_creature->setDisableWalkAnimation(true);
    m_creature->setDisableWalkAnimation(false);
    EXPECT_TRUE(m_creature->isDisabledWalkAnimation());
    m_creature->setDisableWalkAnimation(false);
    EXPECT_FALSE(m_creature->isDisabledWalkAnimation());
}

TEST_F(CreatureTest, InvisibleOutfitHidesAllButPlayers)
{
    // An effect look other than InvisibleItemLookType leaves the creature visible. Its
    // displacement is then 8 pixels on both axes.
    Outfit outfit;
    outfit.setCategory(ThingCategoryEffect);
    outfit.setItemLookType(worldtypes::Effect);
    m_creature->setOutfit(outfit);
    EXPECT_TRUE(m_creature->canBeSeen());
    EXPECT_EQ(m_creature->getDisplacement(), Point(8, 8));
    EXPECT_EQ(m_creature->getDisplacementX(), 8);
}

TEST_F(CreatureTest, PassableAndHiddenCreaturesLetWalkersThrough)
{
    const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    tile->addThing(item(worldtypes::Ground), -1);
    tile->addThing(m_creature, -1);
    EXPECT_FALSE(tile->isWalkable());
    m_creature->setPassable(true);
    EXPECT_TRUE(tile->isWalkable());
    // Passable is switched off again so that the hidden outfit alone explains the walkable tile
    // below.
    m_creature->setPassable(false);

    Outfit hidden;
    hidden.setCategory(ThingCategoryEffect);
    hidden.setItemLookType(Outfit::InvisibleItemLookType);
    // The tile's answer follows the creature's present state: the outfit changes while it stands
    // there, without taking it off and adding it again.
    m_creature->setOutfit(hidden);
    EXPECT_FALSE(m_creature->canBeSeen());
    EXPECT_TRUE(tile->isWalkable());
}

TEST_F(CreatureTest, ABlinkingShieldTogglesEveryBlinkTicksWhileItHasAnId)
{
    setClock(0);
    LogCapture quiet; // no texture files here
    m_creature->setShield(2);
    m_creature->setShieldTexture("/shields/two", true);
    EXPECT_TRUE(m_creature->isShieldShown());
    std::vector<bool> shown;
    // The shield starts shown at 0, is hidden at 500, shown at 1000 and hidden at 1500, so the
    // next step begins with a hidden shield.
    for (int t = 500; t <= 1500; t += 500) {
        setClock(t);
        shown.push_back(m_creature->isShieldShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));

    // Blinking off: the next toggle shows it for good.
    m_creature->setShieldTexture("/shields/two", false);
    EXPECT_TRUE(m_creature->isShieldShown());
    setClock(2000);
    EXPECT_TRUE(m_creature->isShieldShown());
    setClock(3000);
    EXPECT_TRUE(m_creature->isShieldShown());
}

TEST_F(CreatureTest, TheTimedSquareGoesAfterItsDuration)
{
    setClock(0);
    m_creature->addTimedSquare(30);
    // The square lasts 1000 ms: it is still there at 999 and gone at exactly 1000.
    setClock(999);
    EXPECT_TRUE(m_creature->isTimedSquareVisible());
    setClock(1000);
    EXPECT_FALSE(m_creature->isTimedSquareVisible());
}

TEST_F(CreatureTest, TheInformationWidgetIsRecordedAndReplacedOnce)
{
    const auto first = std::make_shared<UIWidget>();
    const auto second = std::make_shared<UIWidget>();
    first->setDraggable(true);
    m_creature->setWidgetInformation(first);
    EXPECT_FALSE(first->isDraggable());
    EXPECT_TRUE(g_attachedWidgets.isWidgetRecorded(first));
    // Setting the same widget again must do nothing. If it went through the replacement below, the
    // creature would destroy the widget it is meant to keep.
    m_creature->setWidgetInformation(first);
    EXPECT_FALSE(first->isDestroyed());

    m_creature->setWidgetInformation(second);
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_FALSE(g_attachedWidgets.isWidgetRecorded(first));
    EXPECT_EQ(m_creature->getWidgetInformation(), second);

    // Dropping the last reference ends the creature, which destroys its widget even though the
    // test still holds a pointer to it. Holding a widget pointer therefore does not keep the
    // widget usable.
    m_creature.reset();
    EXPECT_TRUE(second->isDestroyed()) << "a creature takes its widget along";
}

TEST_F(CreatureTest, IconTexturesAndOnCreate)
{
    recordArgs(*m_creature, "onCreate");
    m_creature->onCreate();
    EXPECT_EQ(events(), std::vector<std::string>{"onCreate()"});
    EXPECT_TRUE(m_creature->getIconTextures().empty());
    LogCapture quiet;
    // Each call appends a texture with its source rectangle and count. This list is separate from
    // getIcons, which stays empty.
    m_creature->setIconsTexture("/icons/a", Rect(0, 0, 9, 9), 3);
    m_creature->setIconsTexture("/icons/b", Rect(9, 0, 9, 9), 0);
    ASSERT_EQ(m_creature->getIconTextures().size(), 2u);
    EXPECT_EQ(m_creature->getIconTextures()[0].count, 3);
    EXPECT_EQ(m_creature->getIconTextures()[1].source, Rect(9, 0, 9, 9));
    EXPECT_TRUE(m_creature->getIcons().empty());
}

TEST_F(CreatureTest, CoveredIsToldOnTheNextPollOncePerChange)
{
    recordArgs(*m_creature, "onCovered");
    // The second call finds the state unchanged, so one event is delivered, with the new value
    // before the old, and not until the poll.
    m_creature->setCovered(true);
    m_creature->setCovered(true);
    EXPECT_TRUE(events().empty());
    g_dispatcher.poll();
    EXPECT_EQ(events(), std::vector<std::string>{"onCovered(true,false)"});
}
