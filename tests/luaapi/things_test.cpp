/*
 * Loads synthetic asset files through the thing, sprite and race managers and checks what scripts
 * see of them. The fixture writes the files into a temporary folder on the resource search path
 * but loads none, so its tests each load what they need, from a script or from C++, and then
 * evaluate Lua expressions. Tables are compared as the text describe makes of them, with the keys
 * in alphabetical order. The last two tests use the base fixture and convert lights, market data
 * and sale lists directly between C++ and Lua.
 */
#include "common/assetgen.h"
#include "common/assetgencatalogue.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "lua/luacasttest.h"
#include "luaapi/clientluaapi.h"
#include "resources/resourcemanager.h"
#include "things/luathingcasts.h"
#include "things/spritemanager.h"
#include "things/thingtype.h"
#include "things/thingtypemanager.h"

namespace {

// The client's Lua interface over the synthetic asset set.
class ThingsLuaTest : public LuaValueCastTest
{
protected:
    // Only the folder has to exist when it becomes a search path; the files may follow because no
    // load happens before the test body. A failed ASSERT here makes the test framework skip the
    // body, but TearDown still runs.
    void SetUp() override
    {
        LuaValueCastTest::SetUp();
        registerClientLuaApi();
        g_resources.init("luaapi_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        assetgen::writeSyntheticSet(m_dir.path().string());
    }
    // The managers are globals shared by all tests of the program, so loaded data and the client
    // version must be dropped here or they would reach the next test.
    void TearDown() override
    {
        g_sprites.unload();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
        LuaValueCastTest::TearDown();
    }

    // Built before SetUp and destroyed after TearDown, so the folder outlives the resource
    // manager's use of it.
    TempDir m_dir;
};

} // namespace

TEST_F(ThingsLuaTest, TheSyntheticSetLoadsThroughTheTablesAndRaisesItsEvents)
{
    // The callbacks are installed before the loads, since they fire during them. Both loads get
    // the name 'things', but the events differ: the dat event carries the file name with its
    // extension, the spr event the name as given.
    run("loaded = {}\n"
        "function g_things.onLoadDat(file) loaded.dat = file end\n"
        "function g_sprites.onLoadSpr(file) loaded.spr = file end\n"
        "datOk = g_things.loadDat('things')\n"
        "sprOk = g_sprites.loadSpr('things')");
    EXPECT_TRUE(eval<bool>("datOk and sprOk"));
    EXPECT_EQ(eval<std::string>("loaded.dat"), "things.dat");
    EXPECT_EQ(eval<std::string>("loaded.spr"), "things");
    EXPECT_TRUE(eval<bool>("g_things.isDatLoaded()"));
    EXPECT_EQ(eval<int>("g_sprites.getSpritesCount()"), 9);
    EXPECT_EQ(eval<int>("#g_things.getThingTypes(0)"), 104);
    EXPECT_EQ(eval<int>("#g_things.findThingTypeByAttr(5, 0)"), 1);
    // pcall answers false because the call raises an error: category 4 is refused instead of
    // giving an empty table.
    EXPECT_FALSE(eval<bool>("pcall(g_things.getThingTypes, 4)"));
}

TEST_F(ThingsLuaTest, ThingTypesShowTheirRecordsAsTables)
{
    ASSERT_TRUE(g_things.loadDat("things"));
    run("ground = g_things.getThingType(100, 0)\n"
        "outfit = g_things.getThingType(1, 1)");
    EXPECT_EQ(eval<int>("ground:getId()"), 100);
    EXPECT_EQ(eval<int>("ground:getCategory()"), 0);
    EXPECT_EQ(eval<int>("ground:getGroundSpeed()"), 150);
    EXPECT_TRUE(eval<bool>("ground:isGround() and not ground:isStackable()"));
    EXPECT_TRUE(eval<bool>("ground:hasAttribute(0) and not ground:hasAttribute(253)"));
    // Both keys are present even at intensity 0, so a script can read them without a nil check.
    EXPECT_EQ(eval<std::string>("describe(ground:getLight())"), "{color=number:215,intensity=number:0}");
    EXPECT_EQ(eval<std::string>("describe(outfit:getSize())"), "{height=number:1,width=number:1}");
    EXPECT_EQ(eval<int>("outfit:getLayers()"), 2);
    // One flat list keyed from 1, in which sprites 4 and 5 alternate four times. A change of order
    // fails here as well as a change of number.
    EXPECT_EQ(eval<std::string>("describe(outfit:getSprites())"),
              "{1=number:4,2=number:5,3=number:4,4=number:5,5=number:4,6=number:5,7=number:4,8=number:5}");
    EXPECT_EQ(eval<int>("ground:getMeanPrice()"), 0);
    EXPECT_EQ(eval<std::string>("describe(ground:getNpcSaleData())"), "{}");
    EXPECT_EQ(eval<std::string>("describe(ground:getMarketData())"),
              "{category=number:0,name=string:,requiredLevel=number:0,restrictVocation=number:0,showAs=number:0,tradeAs=number:0}");
    run("fresh = ThingType.create()");
    // A type made by a script starts in category 4, the number getThingTypes refuses.
    EXPECT_EQ(eval<int>("fresh:getCategory()"), 4);
    run("fresh:setPathable(false)");
    EXPECT_TRUE(eval<bool>("fresh:isNotPathable()"));

    // The capture starts only now, so the text searched below holds nothing from the load.
    LogCapture log;
    // An unknown id gives a type of id 0 and not nil, which is why getId can be chained onto the
    // lookup.
    EXPECT_EQ(eval<int>("g_things.getThingType(5000, 0):getId()"), 0);
    EXPECT_NE(log.text().find("invalid thing type client id 5000 in category 0"), std::string::npos) << log.text();
}

TEST_F(ThingsLuaTest, RacesOfTheStaticDataAreTables)
{
    assetgen::writeCatalogueSet(m_dir.path().string());
    EXPECT_TRUE(eval<bool>("g_things.loadStaticData('/')"));
    // The outfit carries the keys of the enabled outfit features only (addons: 44).
    g_gameFeatures.enableFeature(GameFeatures::FeaturePlayerAddons);
    // The feature was switched on after the static data was loaded, and still the addons key
    // appears: the keys are chosen when the table is made for Lua, not when the file is read.
    EXPECT_EQ(eval<std::string>("describe(g_things.getRaceData(3))"),
              "{boss=boolean:true,name=string:Rat King,outfit={addons=number:3,auxType=number:0,body=number:0,"
              "feet=number:0,head=number:0,legs=number:0,type=number:1},raceId=number:3}");
    EXPECT_EQ(eval<int>("g_things.getRaceData(1).outfit.head"), 19);
    EXPECT_EQ(eval<int>("g_things.getRaceData(2).outfit.auxType"), assetgen::CatalogueSet::GoldCoin);
    // An unknown race answers a table with raceId 0, not nil.
    EXPECT_EQ(eval<int>("g_things.getRaceData(99).raceId"), 0);
    // An empty name matches every race, and part of a name is enough to find one, as 'King' does
    // for Rat King below.
    EXPECT_EQ(eval<int>("#g_things.getRacesByName('')"), assetgen::CatalogueSet::RaceCount);
    EXPECT_EQ(eval<std::string>("g_things.getRacesByName('King')[1].name"), "Rat King");

    LogCapture log;
    EXPECT_FALSE(eval<bool>("g_things.loadStaticData('/missing/')"));
    EXPECT_NE(log.text().find("ERROR: Failed to load '/missing/' (StaticData): unable to open file"), std::string::npos) << log.text();
}

TEST_F(LuaValueCastTest, LightsAreTablesOfIntensityAndColour)
{
    EXPECT_EQ(luaForm(Light{3, 4}), "{color=number:4,intensity=number:3}");
    // The colour keeps its low 8 bits: 300 - 256 = 44.
    const auto light = cast<Light>("{intensity = 7, color = 300}");
    ASSERT_TRUE(light);
    EXPECT_EQ(light->intensity, 7);
    EXPECT_EQ(light->color, 44);
    // A value that is no table gives no light at all, rather than one with default values.
    EXPECT_EQ(cast<Light>("7"), std::nullopt);
    NPCData sale;
    sale.name = "Ana";
    // Above 2147483647, the largest signed 32-bit number, so a price pushed through a signed int
    // would not read back the same.
    sale.buyPrice = 4000000000u;
    EXPECT_EQ(luaForm(sale), "{buyPrice=number:4000000000,currencyObjectTypeId=number:0,currencyQuestFlagDisplayName=string:,"
                             "location=string:,name=string:Ana,salePrice=number:0}");
}

TEST_F(LuaValueCastTest, MarketDataAndSaleListsReadBackTheKeysTheyArePushedWith)
{
    MarketData data;
    data.name = "coin";
    data.category = 3;
    data.showAs = 3031;
    // The push leaves the table on top of the Lua stack, and setGlobal names it so that the cast
    // below can read it as an expression.
    push_luavalue(data);
    g_lua.setGlobal("pushed");
    const auto back = cast<MarketData>("pushed");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "coin");
    EXPECT_EQ(back->category, 3);
    EXPECT_EQ(back->showAs, 3031);
    EXPECT_EQ(cast<MarketData>("{name = 5}")->name, "5") << "a number reads as its text";

    // The 5 in the middle is dropped and leaves no gap, so Bo moves up to index 1. Keys a table
    // lacks keep their defaults, 0 and the empty text.
    const auto sales = cast<std::vector<NPCData>>("{ {name = 'Ana'}, 5, {name = 'Bo', salePrice = 10} }");
    ASSERT_TRUE(sales);
    ASSERT_EQ(sales->size(), 2u) << "a value that is no table is skipped";
    EXPECT_EQ((*sales)[0].name, "Ana");
    EXPECT_EQ((*sales)[0].salePrice, 0u);
    EXPECT_EQ((*sales)[0].location, "");
    EXPECT_EQ((*sales)[1].salePrice, 10u);
}
