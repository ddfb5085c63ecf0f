/*
 * Checks how items derive their pattern, subtype, stack priority and position from their type,
 * count and client version, and how containers keep a page of items in step with slot messages.
 * Container tests fill a bag through `onAddItems`, send single additions, removals or updates,
 * then compare contents, total size and the recorded Lua events. Slots passed to a paged container
 * count from the start of the whole container, while `getItem` counts from the start of the page.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "common/logcapture.h"
#include "world/worldlookups.h"
#include "worldtest.h"

using ItemTest = WorldTest;

TEST_F(ItemTest, CoinStacksShowTheirCountsPattern)
{
    const auto coins = item(worldtypes::Coins);
    // Each row is a count with its expected x and y pattern. The count itself must come back
    // unchanged: 25 coins show pattern (2, 1) but still count 25.
    for (const auto& [count, x, y] : {std::tuple{0, 0, 0}, std::tuple{3, 2, 0}, std::tuple{7, 0, 1},
                                      std::tuple{10, 1, 1}, std::tuple{25, 2, 1}, std::tuple{100, 3, 1}}) {
        coins->setCount(count);
        EXPECT_EQ(coins->getPatternX(), x) << count;
        EXPECT_EQ(coins->getPatternY(), y) << count;
        EXPECT_EQ(coins->getCount(), count);
    }
}

TEST_F(ItemTest, FluidsTakeTheirColourFromTheSubType)
{
    // Without feature 47 the subtype picks the pattern directly in rows of four: 11 is 2 x 4 + 3,
    // so x 3, y 2. With it, 11 is first translated to colour 2, giving x 2, y 0. The second pass
    // relies on `useVersion` dropping the feature enabled in the first.
    for (const auto& [feature, x, y] : {std::tuple{true, 2, 0}, std::tuple{false, 3, 2}}) {
        useVersion(1098, {18});
        if (feature)
            g_gameFeatures.enableFeature(47);
        const auto fluid = item(worldtypes::Fluid);
        fluid->setCount(11);
        EXPECT_EQ(fluid->getPatternX(), x) << feature;
        EXPECT_EQ(fluid->getPatternY(), y) << feature;
        EXPECT_EQ(fluid->getSubType(), 11);
        // The number given to `setCount` is a fluid's subtype, not an amount, so the count stays
        // 1.
        EXPECT_EQ(fluid->getCount(), 1);
    }
}

TEST_F(ItemTest, SubTypeOfAPlainItemDependsOnTheVersion)
{
    // The item is made once and asked under both versions, so the subtype has to be worked out at
    // the time of the call.
    const auto sword = item(worldtypes::Common);
    useVersion(860);
    EXPECT_EQ(sword->getSubType(), 1);
    useVersion(1100);
    EXPECT_EQ(sword->getSubType(), 0);
}

TEST_F(ItemTest, IdsOutsideTheItemTypesGiveAnItemThatIsNeverDrawn)
{
    // Id 0, the first id past the last type and a far larger one all end up as id 0, so callers
    // get an object rather than null.
    for (uint16_t id : {uint16_t(0), uint16_t(worldtypes::Blocker + 1), uint16_t(60000)}) {
        const auto none = item(id);
        EXPECT_EQ(none->getId(), 0u) << id;
        EXPECT_FALSE(none->canDraw());
    }
    const auto typeless = item(0);
    // Without a type the getters fall back to defaults instead of failing.
    EXPECT_FALSE(typeless->isGround());
    EXPECT_EQ(typeless->getSize(), Size(-1, -1));
    EXPECT_EQ(typeless->getLight().intensity, 0);
    EXPECT_EQ(typeless->getLight().color, 215);
    EXPECT_TRUE(item(worldtypes::Common)->canDraw());
}

TEST_F(ItemTest, ThingBasics)
{
    const auto thing = item(worldtypes::Common);
    // Off the map, in slot 3 of container 5.
    thing->setPosition(Position(65535, 0x40 + 5, 3));
    // For a position inside a container the z coordinate is the slot, and it serves as the stack
    // position.
    EXPECT_EQ(thing->getStackPos(), 3);
    EXPECT_EQ(thing->getParentContainer(), nullptr);

    thing->setMarked("red");
    EXPECT_TRUE(thing->isMarked());
    // "white" is the value that removes a mark.
    thing->setMarked("white");
    EXPECT_FALSE(thing->isMarked());

    // Splashes gain a stack priority of their own from version 801 on; at 800 they still have
    // priority 0.
    for (const auto& [version, priority] : {std::pair{800, 0}, std::pair{801, 5}}) {
        useVersion(version);
        EXPECT_EQ(item(worldtypes::Splash)->getStackPriority(), priority) << version;
    }
    EXPECT_EQ(item(worldtypes::OnTop)->getStackPriority(), StackPriorityOnTop);

    thing->setScaleFactor(2.0f, 0);
    EXPECT_FLOAT_EQ(thing->getScaleFactor(), 2.0f);
}

TEST_F(ItemTest, AClonesCopiesFieldsLuaFieldsAndAttachments)
{
    const auto original = item(worldtypes::Coins);
    original->setCount(30);
    original->setTier(3);
    original->setTooltip("gold");
    original->attachEffect(AttachedEffect::create(worldtypes::Effect, ThingCategoryEffect));
    recordEvent(*original, "onUse");
    const auto copy = original->clone();
    EXPECT_EQ(copy->getId(), original->getId());
    EXPECT_EQ(copy->getCount(), 30);
    EXPECT_EQ(copy->getTier(), 3);
    EXPECT_EQ(copy->getTooltip(), "gold");
    // The pattern is right for the copied count: 30 coins fall in the same step as 25, with x 2.
    EXPECT_EQ(copy->getPatternX(), 2);
    EXPECT_EQ(copy->getAttachedEffects(), original->getAttachedEffects());
    EXPECT_TRUE(copy->hasLuaField("onUse"));
    // Clearing the handler on the copy must leave the original's in place, so the two cannot share
    // one table of Lua fields.
    copy->clearLuaField("onUse");
    EXPECT_TRUE(original->hasLuaField("onUse"));
}

class ContainerTest : public WorldTest
{
protected:
    ContainerPtr container(bool pages, uint16_t size, uint16_t firstIndex = 0)
    {
        // Container id 4 with room for 8 items per page; the id shows up in slot positions as 0x40
        // + 4 = 0x44.
        auto result = std::make_shared<Container>(4, 8, "bag", item(worldtypes::Common), false, true, pages, size,
                                                  firstIndex);
        for (const char* event : {"onSizeChange", "onAddItem", "onRemoveItem", "onUpdateItem"})
            recordEvent(*result, event);
        return result;
    }
    static std::vector<ItemPtr> items(int n)
    {
        std::vector<ItemPtr> result;
        for (int i = 0; i < n; ++i)
            result.push_back(item(worldtypes::Common));
        return result;
    }
};

TEST_F(ContainerTest, AFullPageDropsItsLastSlotBeforeAnInsertion)
{
    const auto bag = container(true, 20, 8);
    const auto page = items(8);
    bag->onAddItems(page);
    EXPECT_EQ(page[7]->getPosition(), Position(65535, 0x44, 7));
    const auto added = item(worldtypes::Common);
    // Slot 8 less the first index 8 is place 0 of the page. The last item, `page[7]`, drops off,
    // `page[6]` moves from slot 6 to 7, and the size grows from 20 to 21 because the dropped item
    // is still in the container.
    bag->onAddItem(added, 8);
    EXPECT_EQ(bag->getSize(), 21);
    EXPECT_EQ(bag->getItemsCount(), 8);
    EXPECT_EQ(bag->getItem(0), added);
    EXPECT_EQ(bag->getItem(7), page[6]);
    EXPECT_EQ(page[6]->getPosition().z, 7);
    EXPECT_EQ(events(), (std::vector<std::string>{"onSizeChange", "onRemoveItem", "onSizeChange", "onAddItem"}));
}

TEST_F(ContainerTest, SlotsBeyondThePageOnlyChangeTheSize)
{
    const auto bag = container(true, 20, 8);
    bag->onAddItems(items(3));
    // Place 5 lies past the three items held and place 9 past the page's eight slots. The size
    // goes from 20 to 19 and back, and no item event is raised.
    bag->onRemoveItem(8 + 5, nullptr);
    bag->onAddItem(item(worldtypes::Common), 8 + 9);
    EXPECT_EQ(bag->getSize(), 20);
    EXPECT_EQ(bag->getItemsCount(), 3);
    EXPECT_EQ(events(), (std::vector<std::string>{"onSizeChange", "onSizeChange"}));
}

TEST_F(ContainerTest, InsertionsOutsideTheQueueAreRefused)
{
    const auto bag = container(false, 3);
    bag->onAddItems(items(3));
    LogCapture log;
    // Place 5 is beyond the end of three items, 3 is one past the last, and -1 lies before the
    // first; each is logged and leaves the items alone.
    bag->onAddItem(item(worldtypes::Common), 5);
    bag->onRemoveItem(3, nullptr);
    bag->updateItem(-1, item(worldtypes::Common));
    // The replacement needs the last slot of a full page.
    bag->onRemoveItem(0, item(worldtypes::Common));
    EXPECT_EQ(log.count("slot not found"), 4u);
    // The last removal itself succeeds and only its replacement is refused, which leaves 3 - 1 = 2
    // items.
    EXPECT_EQ(bag->getItemsCount(), 2);
    EXPECT_EQ(bag->getSize(), 2);
    EXPECT_EQ(bag->getItem(2), nullptr);
    EXPECT_EQ(bag->getItem(-1), nullptr);
}

TEST_F(ContainerTest, RemovalWithAReplacementPullsInTheNextPage)
{
    const auto bag = container(true, 30, 0);
    const auto page = items(8);
    bag->onAddItems(page);
    const auto replacement = item(worldtypes::Common);
    // Removing place 2 shifts `page[3]` to `page[7]` down by one, which frees place 7 for the
    // replacement and keeps the page full.
    bag->onRemoveItem(2, replacement);
    // One item left the container: the next page's first moved up.
    EXPECT_EQ(bag->getSize(), 29);
    EXPECT_EQ(bag->getItem(7), replacement);
    EXPECT_EQ(bag->getItem(2), page[3]);

    const auto updated = item(worldtypes::Coins);
    bag->updateItem(0, updated);
    EXPECT_EQ(bag->getItem(0), updated);
    // An update also gives the new item its slot position, so it can be found from the item alone.
    EXPECT_EQ(updated->getPosition(), bag->getSlotPosition(0));
    bag->onClose();
    EXPECT_TRUE(bag->isClosed());
}

namespace {

// Keeps every reported move as a pair of new and old position, so that a test can count the
// reports as well as read them.
class MovingItem : public Item
{
public:
    void onPositionChange(const Position& now, const Position& before) override
    {
        moves.emplace_back(now, before);
    }
    std::vector<std::pair<Position, Position>> moves;
};

} // namespace

TEST_F(ItemTest, PositionChangesAreReportedOnceAndContainersAreLookedUp)
{
    const auto moving = std::make_shared<MovingItem>();
    moving->setPosition(Position(10, 20, 7));
    // Setting the same position again is no move, which is why three calls leave two entries.
    moving->setPosition(Position(10, 20, 7));
    moving->setPosition(Position(11, 20, 7));
    ASSERT_EQ(moving->moves.size(), 2u);
    EXPECT_EQ(moving->moves[1].first, Position(11, 20, 7));
    EXPECT_EQ(moving->moves[1].second, Position(10, 20, 7));

    const auto bag = std::make_shared<Container>(5, 8, "bag", nullptr, false, true, false, 0, 0);
    g_worldLookups.container = [bag](uint8_t id) { return id == 5 ? bag : nullptr; };
    moving->setPosition(Position(65535, 0x40 | 5, 0));
    EXPECT_EQ(moving->getParentContainer(), bag);
    // The 0x40 bit marks a container slot. With y plain 5 the id is not looked up, even though
    // container 5 exists.
    moving->setPosition(Position(65535, 5, 0));
    EXPECT_EQ(moving->getParentContainer(), nullptr);
    // The lookup is global and its lambda holds the bag, so it is cleared to keep both from
    // outlasting the test.
    g_worldLookups.container = nullptr;
}
