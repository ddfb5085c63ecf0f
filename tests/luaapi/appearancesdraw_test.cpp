// The appearance catalogue's synthetic folder loaded from Lua at protocol
// version 1340 and drawn from its sprite sheets on the test window.

#include "common/assetgencatalogue.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "luaapi/clientluaapi.h"
#include "things/spriteappearances.h"
#include "things/thingdrawtest.h"

namespace {

using assetgen::CatalogueSet;

// The legacy set's drawing fixture, with the catalogue's folder beside it
// and the client's Lua interface.
class AppearancesDrawBase : public ThingDrawBase
{
protected:
    void SetUp() override
    {
        g_lua.init();
        registerClientLuaApi();
        ThingDrawBase::SetUp();
        assetgen::writeCatalogueSet(m_dir.path().string());
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_spriteAppearances.clear();
        g_gameFeatures.setProtocolVersion(0);
        ThingDrawBase::TearDown();
        g_lua.closeLuaState();
    }
};

using AppearancesDrawTest = WithDrawPools<AppearancesDrawBase, DrawPoolType::FOREGROUND>;

} // namespace

TEST_F(AppearancesDrawTest, TheCatalogueSetLoadsFromLuaAndDrawsItsSheetColours)
{
    g_lua.runBuffer("g_game.setClientVersion(1340)\n"
                    "g_game.setProtocolVersion(1340)\n"
                    "loaded = g_things.loadAppearances('/')",
                    "=test");
    g_lua.evaluateExpression("loaded and g_things.isDatLoaded()");
    ASSERT_TRUE(g_lua.popValue<bool>());
    EXPECT_EQ(g_things.getAssetHash(), CatalogueSet::AssetHash);

    const ThingTypePtr& item = g_things.getThingType(CatalogueSet::Item, ThingCategoryItem);
    const ThingTypePtr& tall = g_things.getThingType(CatalogueSet::TallItem, ThingCategoryItem);
    const ThingTypePtr& outfit = g_things.getThingType(CatalogueSet::Outfit, ThingCategoryCreature);
    EXPECT_EQ(tall->getSize(), Size(1, 2));
    // The first frame decodes the sheets and builds the textures.
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            item->draw(Point(20, 80), 0, 0, 0, 0, 0, Color::white);
            tall->draw(Point(80, 80), 0, 0, 0, 0, 0, Color::white);
            outfit->draw(Point(140, 80), 0, 0, 0, 0, 0, Color::white);
            outfit->draw(Point(200, 80), 1, 0, 0, 0, 0, Color::white);
        });
    }
    EXPECT_TRUE(rgbaNear(windowPixel(Point(21, 81)), {220, 30, 30, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(51, 111)), {220, 30, 30, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(19, 81)), {0, 0, 0, 255}));
    // The 32 x 64 sprite rises one tile above its place.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(90, 60)), {30, 60, 220, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(90, 100)), {30, 60, 220, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(150, 100)), {200, 150, 100, 255}));
    // The template's red mask in white, its top quarter.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(210, 82)), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(210, 100)), {0, 0, 0, 255}));
}
