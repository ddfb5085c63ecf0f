#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "resources/resourcemanager.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"
#include "ui/uidrawtest.h"
#include "view/uiitem.h"
#include "world/item.h"

namespace {

constexpr uint16_t Split = 100;     // left half red, right half blue; top row yellow
constexpr uint16_t Stackable = 101; // green, stackable

// Item widgets under the root, drawn on the test window, over two item types
// of our own: a picture that shows how it is mirrored, and a stackable one.
// Events go to the Lua list `events`.
class UIItemTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped())
            return;
        g_resources.init("view_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(1098);
        g_gameFeatures.enableFeature(18);
        g_things.init();
        assetgen::DatFile dat;
        assetgen::DatType split;
        split.groups.front().sprites = {1};
        assetgen::DatType stackable;
        stackable.attributes = {{5, ""}};
        stackable.groups.front().sprites = {2};
        dat.items = {split, stackable};
        writeFile(m_dir.path() / "items.dat", assetgen::writeDat(dat, assetgen::DatLayout{}));
        assetgen::Pixels pixels = assetgen::solidSprite(32, 255, 0, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* p = &pixels[(y * 32 + x) * 4];
                if (y < 4) {
                    p[0] = 255, p[1] = 255, p[2] = 0;
                } else if (x >= 16) {
                    p[0] = 0, p[1] = 0, p[2] = 255;
                }
            }
        writeFile(m_dir.path() / "items.spr",
                  assetgen::writeSpr(0x1234, {assetgen::encodeSpriteRuns(pixels, false),
                                              assetgen::encodeSpriteRuns(assetgen::solidSprite(32, 0, 255, 0), false)},
                                     true));
        ASSERT_TRUE(g_things.loadDat("items.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("items"));
        fontfixtures::writeFonts(m_dir.path());
        ASSERT_TRUE(g_fonts.importFont("/cells"));
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.registerClass<UIItem, UIWidget>();
        m_widget = addWidget<UIItem>();
        m_widget->setRect(Rect(10, 10, 64, 64));
        m_widget->setFont("cells");
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("widget");
        g_lua.runBuffer("events = 0 function widget.onItemChange(self) events = events + 1 end", "=item");
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        m_widget.reset();
        UIDrawTest::TearDown();
        g_lua.terminate();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_sprites.unload();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }

    static int events()
    {
        g_lua.evaluateExpression("events");
        return g_lua.popValue<int>();
    }
    // Whether the count's grey shows in the widget's bottom-right corner.
    bool countShown()
    {
        drawFrames();
        for (int y = 64; y < 74; ++y)
            for (int x = 50; x < 74; ++x)
                if (pixel(x, y) == Rgba{191, 191, 191, 255})
                    return true;
        return false;
    }
    // The first frame builds the textures; GL takes them at their first draw.
    void drawFrames()
    {
        drawFrame();
        drawFrame();
    }

    TempDir m_dir;
    std::shared_ptr<UIItem> m_widget;
};

} // namespace

TEST(UIItemCount, CountsReadInThousandsAndThenInK)
{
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
    EXPECT_EQ(events(), 3);
}

TEST_F(UIItemTest, TheCountKeyAppliesOnlyAfterTheItemExists)
{
    if (IsSkipped())
        return;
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

    m_widget->setFlipDirection(2);
    drawFrames();
    EXPECT_EQ(pixel(left.x, left.y), red) << "mirrored top to bottom keeps the sides";
    EXPECT_EQ(pixel(bottomLeft.x, bottomLeft.y), yellow);
    EXPECT_NE(pixel(topLeft.x, topLeft.y), yellow);
}
