/*
 * Exercises items, tiles, creatures, effects, paperdolls, the map and the local player through
 * their Lua bindings. The fixture loads the synthetic thing types before every test, because the
 * items that scripts create are made from them. Objects come either from Lua calls or from C++,
 * where a shared pointer is pushed and named as a global, so that both sides work on one object.
 * Scripts store intermediate answers in globals when a later call would change them, and the
 * checks then read these globals.
 */
#include <memory>

#include "common/assetgen.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "lua/luacasttest.h"
#include "luaapi/clientluaapi.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/attachedeffectmanager.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/paperdollmanager.h"
#include "world/tile.h"

namespace {

// The world's classes in Lua, over the synthetic asset set.
class WorldLuaTest : public LuaValueCastTest
{
protected:
    // The types are loaded here and not in the tests, with an ASSERT: without them Item.create
    // would have no type to work from and each failure below would mislead.
    void SetUp() override
    {
        LuaValueCastTest::SetUp();
        registerClientLuaApi();
        g_resources.init("luaapi_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        assetgen::writeSyntheticSet(m_dir.path().string());
        ASSERT_TRUE(g_things.loadDat("things"));
        g_map.init();
    }
    // Whatever was made from thing types goes first: registered effects, paperdolls and the things
    // on the map are dropped while g_things still stands.
    void TearDown() override
    {
        g_attachedEffects.clear();
        g_paperdolls.clear();
        g_map.clean();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
        LuaValueCastTest::TearDown();
    }

    TempDir m_dir;
};

} // namespace

TEST_F(WorldLuaTest, ItemsAreMadeFromTheirTypesAndAnswerTheThingRows)
{
    run("item = Item.create(102)\n"
        "ghost = Item.create(60000)");
    EXPECT_EQ(eval<int>("item:getId()"), 102);
    EXPECT_TRUE(eval<bool>("item:isItem() and not item:isCreature() and not item:isEffect()"));
    EXPECT_EQ(eval<int>("ghost:getId()"), 0) << "an id beyond the item types makes an item of id 0";
    // Looks the method up without calling it, so a binding that is gone shows as "nil" here and
    // not as an error inside the next expression.
    EXPECT_EQ(eval<std::string>("type(item.hasExpireStop)"), "function");
    EXPECT_FALSE(eval<bool>("item:hasExpireStop() or item:hasWearout()"));
    run("item:setCount(7)");
    EXPECT_EQ(eval<int>("item:getCountOrSubType()"), 7);
    EXPECT_TRUE(eval<bool>("item:getPosition() == nil")) << "a thing nowhere has the invalid position, which is nil";
}

TEST_F(WorldLuaTest, ThingTypeAttributesMatchTheirFlagTests)
{
    run("ground = g_things.getThingType(100, 0)");
    // Both sides ask the same type, so this holds whatever the synthetic ground is. It fails only
    // if the attribute number and the flag test stop agreeing.
    EXPECT_EQ(eval<bool>("ground:hasAttribute(254)"), eval<bool>("ground:isChargeable()"));
    EXPECT_EQ(eval<bool>("ground:hasAttribute(0)"), eval<bool>("ground:isGround()"));
    EXPECT_FALSE(eval<bool>("ground:hasAttribute(38)"));
}

TEST_F(WorldLuaTest, TilesHoldWhatLuaAddsAndAnswerNilOutsideTheirStack)
{
    // The tile stands alone and is not in g_map; Lua gets it as a global through the shared
    // pointer.
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    push_luavalue(tile);
    g_lua.setGlobal("tile");
    run("ground = Item.create(100)\n"
        "tile:addThing(ground, -1)\n"
        "tile:addThing(Item.create(102), -1)");
    EXPECT_EQ(eval<int>("tile:getThingCount()"), 2);
    // The ground comes back as the very object the script holds, not as a new wrapper that merely
    // looks the same.
    EXPECT_TRUE(eval<bool>("tile:getGround() == ground"));
    // As an index -1 finds nothing, although addThing above accepts it as an argument.
    EXPECT_TRUE(eval<bool>("tile:getThing(-1) == nil"));
    EXPECT_TRUE(eval<bool>("tile:getThing(5) == nil"));
    EXPECT_EQ(eval<std::string>("describe(tile:getPosition())"), "{x=number:100,y=number:100,z=number:7}");
    // The ground counts as an item too, hence 2 and not 1.
    EXPECT_EQ(eval<int>("#tile:getItems()"), 2);
    EXPECT_TRUE(eval<bool>("tile:removeThing(ground)"));
    EXPECT_EQ(eval<int>("tile:getThingCount()"), 1);
    // Nothing of the map lies above it.
    EXPECT_FALSE(eval<bool>("tile:isCovered(0) or tile:isCompletelyCovered(0, true)"));
}

TEST_F(WorldLuaTest, AttachedEffectsAreMadeCheckedAndHandedOutAsCopies)
{
    LogCapture log;
    // Thing id 0 is refused: the script gets nil and the reason goes to the log.
    EXPECT_TRUE(eval<bool>("AttachedEffect.create(0, 2) == nil"));
    EXPECT_NE(log.text().find("AttachedEffectManager::getInstance(0, 2): invalid thing with id or category."),
              std::string::npos) << log.text();
    // create takes a thing id and category. registerByThing puts its own id, 7, and a name before
    // them, and this first number is the one getById looks for.
    run("made = AttachedEffect.create(1, 2)\n"
        "registered = g_attachedEffects.registerByThing(7, 'spark', 1, 2)\n"
        "first = g_attachedEffects.getById(7)\n"
        "second = g_attachedEffects.getById(7)");
    // An effect made straight from a thing belongs to no registered id, so it reports 0.
    EXPECT_EQ(eval<int>("made:getId()"), 0);
    EXPECT_TRUE(eval<bool>("registered ~= nil and g_attachedEffects.registerByThing(7, 'again', 1, 2) == nil"));
    EXPECT_TRUE(eval<bool>("first ~= nil and second ~= nil and first ~= second"))
        << "every getById is a new copy";
    EXPECT_EQ(eval<int>("first:getId()"), 7);

    run("item = Item.create(102)\n"
        "item:attachEffect(first)");
    EXPECT_EQ(eval<int>("#item:getAttachedEffects()"), 1);
    // Attaching stores the object itself, so the lookup on the item gives back first. This differs
    // from the manager's getById, which copies.
    EXPECT_TRUE(eval<bool>("item:getAttachedEffectById(7) == first"));
    // Lua evaluates the left side of "and" first, so the list is measured after the effect was
    // removed.
    EXPECT_TRUE(eval<bool>("item:detachEffectById(7) and #item:getAttachedEffects() == 0"));
}

TEST_F(WorldLuaTest, TheAngleAndDirectionBetweenPositionsIgnoreTheFloor)
{
    // Only the floor differs, so there is no angle to give, and -1 says so.
    EXPECT_EQ(eval<double>("getAngleFromPos({x = 5, y = 5, z = 7}, {x = 5, y = 5, z = 3})"), -1.0);
    // For the same pair the direction is 1, the number the paths below use for East. This answer
    // alone does not tell that the positions coincide.
    EXPECT_EQ(eval<int>("getDirectionFromPos({x = 5, y = 5, z = 7}, {x = 5, y = 5, z = 3})"), 1);
    EXPECT_EQ(eval<int>("getDirectionFromPos({x = 5, y = 5, z = 7}, {x = 5, y = 4, z = 7})"), 0);
    // A text cannot be read as a position, and the call raises an error instead of using a
    // default.
    EXPECT_FALSE(eval<bool>("pcall(getAngleFromPos, 'north', {x = 1, y = 1, z = 7})"));
}

TEST_F(WorldLuaTest, CreaturesShowTheirOutfitsAsTablesOfTheEnabledFeatures)
{
    // Switched off by hand, so the keys expected below do not depend on which features the client
    // version turned on. The script still passes addons and mount, which must then be missing from
    // the table.
    for (int feature : {12, 44, 118, 123})
        g_gameFeatures.disableFeature(feature);
    run("creature = Creature.create()\n"
        "creature:setOutfit({type = 1, auxType = 0, addons = 3, head = 256, body = 19, legs = 2, feet = 3, mount = 9})");
    EXPECT_EQ(eval<std::string>("describe(creature:getOutfit())"),
              "{auxType=number:0,body=number:19,feet=number:3,head=number:0,legs=number:2,type=number:1}")
        << "exactly six keys; head 256 keeps its low 8 bits";
    g_gameFeatures.enableFeature(44);
    run("creature:setOutfit({type = 1, addons = 3})");
    // With the feature on, the same key that was left out above reads back.
    EXPECT_EQ(eval<int>("creature:getOutfit().addons"), 3);
    EXPECT_FALSE(eval<bool>("pcall(creature.setOutfit, creature, 5)")) << "a number is no outfit";
    g_gameFeatures.disableFeature(44);

    EXPECT_EQ(eval<int>("getOutfitColor(19).r"), 218);
    // An index past the known colours gives the colour of index 0 rather than an error.
    EXPECT_EQ(eval<std::string>("describe(getOutfitColor(133))"), eval<std::string>("describe(getOutfitColor(0))"));
}

TEST_F(WorldLuaTest, NameShadersOfNoCreatureWarnAndAnswerNothing)
{
    run("creature = Creature.create()\n"
        "creature:setNameShader('glow')");
    EXPECT_EQ(eval<std::string>("creature:getNameShader()"), "glow");
    // Declared outside the block so they outlast the capture, which ends before the expectations
    // run and report.
    std::string logged;
    std::string shader;
    {
        LogCapture log;
        // Called with a dot so that nil can be passed as the object; nil:getNameShader() would
        // already fail in Lua and never reach the binding.
        shader = eval<std::string>("Creature.getNameShader(nil)");
        run("Creature.setNameShader(nil, 'glow')");
        logged = log.text();
    }
    EXPECT_EQ(shader, "") << "the empty value of the result";
    EXPECT_NE(logged.find("member function call skipped because the passed object is nil"), std::string::npos) << logged;
}

TEST_F(WorldLuaTest, PaperdollTemplatesAreHandedOutThemselves)
{
    run("made = g_paperdolls.register(4, 1)\n"
        "first = g_paperdolls.getById(4)\n"
        "second = g_paperdolls.getById(4)");
    // Unlike the effects above, both lookups give one shared object, so a change made through one
    // is seen through the other.
    EXPECT_TRUE(eval<bool>("made ~= nil and first == second"));
    EXPECT_TRUE(eval<bool>("g_paperdolls.register(4, 1) == nil")) << "a taken id";
    run("g_paperdolls.remove(4)");
    EXPECT_TRUE(eval<bool>("g_paperdolls.getById(4) == nil"));
}

TEST_F(WorldLuaTest, TheMapHoldsWhatLuaAddsAtAPosition)
{
    run("pos = {x = 100, y = 100, z = 7}\n"
        "g_map.setCentralPosition(pos)\n"
        "ground = Item.create(100)\n"
        "g_map.addThing(ground, pos, -1)\n"
        "g_map.addThing(Item.create(102), pos, -1)");
    EXPECT_TRUE(eval<bool>("g_map.getTile(pos) ~= nil"));
    // Index 0 is the bottom of the stack, where the ground lies.
    EXPECT_TRUE(eval<bool>("g_map.getThing(pos, 0) == ground"));
    EXPECT_TRUE(eval<bool>("g_map.getTile(pos):getThing(-1) == nil"));
    EXPECT_EQ(eval<int>("g_map.getTile(pos):getThingCount()"), 2);
    EXPECT_TRUE(eval<bool>("g_map.getTile({x = 1, y = 1, z = 16}) == nil")) << "off the map";
    EXPECT_EQ(eval<std::string>("describe(g_map.getCentralPosition())"), "{x=number:100,y=number:100,z=number:7}");
    EXPECT_TRUE(eval<bool>("g_map.removeThing(ground)"));
    EXPECT_FALSE(eval<bool>("g_map.removeThing(nil)")) << "nil is nothing to remove";
    // TearDown cleans the map a second time, so clean must also accept an empty map.
    run("g_map.clean()");
    EXPECT_TRUE(eval<bool>("g_map.getTile(pos) == nil"));
}

TEST_F(WorldLuaTest, PathsReachLuaAsStepsAndReachTables)
{
    // Three ground tiles in a row are the whole world here, so the way from 100 to 102 is one
    // straight line. findPath returns two values, the list of directions and a result code; for a
    // start that is also the goal the list is empty and the code is 1, not 0.
    run("g_map.setCentralPosition({x = 100, y = 100, z = 7})\n"
        "for x = 100, 102 do g_map.addThing(Item.create(100), {x = x, y = 100, z = 7}, -1) end\n"
        "steps, result = g_map.findPath({x = 100, y = 100, z = 7}, {x = 102, y = 100, z = 7}, 1000, 0)\n"
        "none, same = g_map.findPath({x = 100, y = 100, z = 7}, {x = 100, y = 100, z = 7}, 1000, 0)\n"
        "reach = g_map.findEveryPath({x = 100, y = 100, z = 7}, 5, {ignoreCost = '1'})");
    EXPECT_EQ(eval<std::string>("table.concat(steps, ',')"), "1,1") << "East twice";
    EXPECT_EQ(eval<int>("result"), 0);
    EXPECT_EQ(eval<int>("#none"), 0);
    EXPECT_EQ(eval<int>("same"), 1);
    // Cost, steps, direction, predecessor.
    EXPECT_EQ(eval<std::string>("table.concat(reach['102,100,7'], ' ')"), "2 2 1 101,100,7");
    // The start costs nothing and took no step. Direction -1 stands for none, and the empty
    // predecessor leaves the trailing space in the joined text.
    EXPECT_EQ(eval<std::string>("table.concat(reach['100,100,7'], ' ')"), "0 0 -1 ");
}

TEST_F(WorldLuaTest, TheLocalPlayerWalksAheadFromLuaWithItsFlagsLeftOut)
{
    // Made in C++ because the test also sets the speed and ends the step from this side.
    const auto player = std::make_shared<LocalPlayer>();
    g_lua.pushObject(player);
    g_lua.setGlobal("player");
    // canWalk is asked and stored before the step begins, since the same question answers false
    // during it.
    run("pos = {x = 100, y = 100, z = 7}\n"
        "for x = 100, 102 do g_map.addThing(Item.create(100), {x = x, y = 100, z = 7}, -1) end\n"
        "g_map.addThing(player, pos, -1)\n"
        "free = player:canWalk()");
    // Slow enough that the step still runs below.
    player->setSpeed(220);
    // getPosition already answers the predicted tile, 101, while autoWalk still takes the starting
    // tile, 100, as the player's own. That is why walking to pos has nothing to do.
    run("player:preWalk(1)\n"
        "ahead = player:getPosition()\n"
        "own = player:autoWalk(pos)");
    EXPECT_TRUE(eval<bool>("free"));
    EXPECT_EQ(eval<std::string>("describe(ahead)"), "{x=number:101,y=number:100,z=number:7}");
    EXPECT_TRUE(eval<bool>("player:isPreWalking()"));
    EXPECT_FALSE(eval<bool>("player:canWalk(true)")) << "in a predicted step";
    EXPECT_TRUE(eval<bool>("own")) << "its own position: true, and nothing runs";
    EXPECT_FALSE(eval<bool>("player:isAutoWalking()"));
    // A real goal starts the automatic walk even though the predicted step is still running.
    EXPECT_TRUE(eval<bool>("player:autoWalk({x = 102, y = 100, z = 7})"));
    EXPECT_TRUE(eval<bool>("player:isAutoWalking()"));
    run("player:stopAutoWalk()");
    EXPECT_FALSE(eval<bool>("player:isAutoWalking()"));
    EXPECT_FALSE(eval<bool>("player:isServerWalking()"));
    // Ends the predicted step, and clearing the global then drops Lua's reference before the
    // fixture takes the map and the types down.
    player->stopWalk();
    run("player = nil");
}
