/*
 * Checks the item widget: how it writes counts, when it raises its change event, which item object
 * it keeps and how it draws it. An id makes the item, later ids change that same object and zero
 * drops it. The widget also remembers the id and puts it back on the item when drawn. The fixture
 * counts events through a Lua handler, and the drawing tests read pixels back from the window.
 */
#include <gtest/gtest.h>

#include <memory>

#include "view/uiitem.h"
#include "viewdrawtest.h"
#include "world/item.h"

namespace {

// An item widget whose "onItemChange" counts in the Lua global `events`.
class UIItemTest : public ItemsDrawTest
{
protected:
    void SetUp() override
    {
        ItemsDrawTest::SetUp();
        if (IsSkipped())
            return;
        g_lua.registerClass<UIItem, UIWidget>();
        m_widget = addWidget<UIItem>();
        m_widget->setRect(Rect(10, 10, 64, 64));
        m_widget->setFont("cells");
        // The widget gets a global name so that the chunk below can hang the handler on it.
        // Widgets a test adds later have no such handler and do not add to the count.
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("widget");
        g_lua.runBuffer("events = 0 function widget.onItemChange(self) events = events + 1 end", "=item");
    }
    void TearDown() override
    {
        m_widget.reset();
        ItemsDrawTest::TearDown();
    }

    static int events()
    {
        // The expression leaves its value on the Lua stack, and popValue takes it off again.
        g_lua.evaluateExpression("events");
        return g_lua.popValue<int>();
    }
    // Whether the count's grey shows in the widget's bottom-right corner.
    bool countShown()
    {
        // Frames are drawn here, so a caller only changes a setting and asks. The search covers
        // columns 50 to 73 and rows 64 to 73, and matches this one grey exactly.
        drawFrames();
        for (int y = 64; y < 74; ++y)
            for (int x = 50; x < 74; ++x)
                if (pixel(x, y) == Rgba{191, 191, 191, 255})
                    return true;
        return false;
    }

    std::shared_ptr<UIItem> m_widget;
};

} // namespace

TEST(UIItemCount, CountsReadInThousandsAndThenInK)
{
    // The cases sit on both sides of each change of form: 999 to 1,000, and 9,999 to 10K. 1005
    // checks that zeros after the comma are kept, and a million still reads in K.
    const struct
    {
        int count;
        const char* text;
    } cases[] = {{7, "7"}, {999, "999"}, {1000, "1,000"}, {1005, "1,005"}, {9999, "9,999"},
                 {10000, "10K"}, {12345, "12K"}, {1000000, "1000K"}};
    for (const auto& c : cases)
        EXPECT_EQ(UIItem::formatCount(c.count), c.text) << c.count;
}

TEST_F(UIItemTest, AnIdMakesOneItemThatLaterIdsChangeAndZeroDrops)
{
    if (IsSkipped())
        return;
    m_widget->setItemId(Split);
    const ItemPtr first = m_widget->getItem();
    ASSERT_TRUE(first);
    m_widget->setItemId(Stackable);
    EXPECT_EQ(m_widget->getItem(), first) << "the same object takes the new id";
    EXPECT_EQ(m_widget->getItemId(), Stackable);
    m_widget->setItemId(0);
    EXPECT_FALSE(m_widget->getItem());
    EXPECT_EQ(m_widget->getItemId(), 0);
    // One event for each call: the first id, the changed id and the zero.
    EXPECT_EQ(events(), 3);
}

TEST_F(UIItemTest, TheCountKeyAppliesOnlyAfterTheItemExists)
{
    if (IsSkipped())
        return;
    // The count finds no item and is lost, though its event is raised; the id then makes the item
    // and raises the second.
    m_widget->setStyleFromNode(makeStyle("UIItem", {{"item-count", "20"}, {"item-id", "101"}}));
    EXPECT_EQ(events(), 2) << "item-count raises its event without an item";
    EXPECT_EQ(m_widget->getItemCountOrSubType(), 0);

    auto other = addWidget<UIItem>();
    other->setStyleFromNode(makeStyle("UIItem", {{"item-id", "101"}, {"item-count", "20"}}));
    EXPECT_EQ(other->getItemCount(), 20);
}

TEST_F(UIItemTest, ACountShowsAboveOneOrWhenDisplayed)
{
    if (IsSkipped())
        return;
    m_widget->setItemId(Stackable);
    m_widget->setItemCount(1);
    EXPECT_FALSE(countShown()) << "a stack of one shows no number";
    m_widget->setDisplayCount(1);
    EXPECT_TRUE(countShown()) << "a display count of one does";
    m_widget->setShowCount(false);
    EXPECT_FALSE(countShown());
    m_widget->setShowCount(true);
    m_widget->setItemCount(5);
    // With the display count back at zero, only the stack's own count of 5 can bring the number
    // up.
    m_widget->setDisplayCount(0);
    EXPECT_TRUE(countShown());

    m_widget->setItemId(Split);
    m_widget->setItemCount(5);
    EXPECT_EQ(m_widget->getItemCount(), 1) << "a non-stackable item counts one";
    EXPECT_EQ(m_widget->getItemCountOrSubType(), 5);
    EXPECT_FALSE(countShown()) << "and shows no number";
}

TEST_F(UIItemTest, TheWidgetsIdIsPutBackOnTheItemAtEveryDraw)
{
    if (IsSkipped())
        return;
    const ItemPtr item = Item::create(Split);
    m_widget->setItem(item);
    // The item is shared with the widget, so this changes the id behind its back; the draw
    // restores the one it was given.
    item->setId(Stackable);
    drawFrames();
    EXPECT_EQ(item->getId(), Split);
}

TEST_F(UIItemTest, TheItemFillsThePaddingRectangleMirroredAsAsked)
{
    if (IsSkipped())
        return;
    m_widget->setItemId(Split);
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const Rgba yellow{255, 255, 0, 255};
    // The 32-pixel picture is stretched to 64 pixels: its halves are 32 wide.
    const Point topLeft(20, 14);
    // The widget spans columns 10 to 73, so x 20 falls in the left half and x 60 in the right.
    const Point left(20, 50);
    const Point right(60, 50);
    const Point bottomLeft(20, 70);

    drawFrames();
    EXPECT_EQ(pixel(left.x, left.y), red);
    EXPECT_EQ(pixel(right.x, right.y), blue);
    EXPECT_EQ(pixel(topLeft.x, topLeft.y), yellow);

    m_widget->setFlipDirection(1);
    drawFrames();
    EXPECT_EQ(pixel(left.x, left.y), blue) << "mirrored left to right";
    EXPECT_EQ(pixel(right.x, right.y), red);

    // Direction 2 replaces direction 1 rather than adding to it, so red is on the left again. Row
    // 70 mirrors to 10 + 73 - 70 = 13, inside the yellow at the top.
    m_widget->setFlipDirection(2);
    drawFrames();
    EXPECT_EQ(pixel(left.x, left.y), red) << "mirrored top to bottom keeps the sides";
    EXPECT_EQ(pixel(bottomLeft.x, bottomLeft.y), yellow);
    EXPECT_NE(pixel(topLeft.x, topLeft.y), yellow);
}
