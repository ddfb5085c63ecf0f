/*
 * Tests the map's texts as scripts use them. Static and animated texts are handed to g_map from
 * Lua, but they enter its lists only when g_drawDispatcher is polled, so the tests poll between a
 * script's call and the check on the map. Creature text is set and read directly on the creature.
 */
#include <memory>

#include "events/eventdispatcher.h"
#include "lua/luacasttest.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "luaapi/clientluaapi.h"
#include "world/animatedtext.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/statictext.h"

namespace {

// The texts over the map in Lua: bubbles scripts make and place, numbers
// the map hands out, and a creature's own text.
class MapTextsLuaTest : public LuaValueCastTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the registrations below need its Lua state. The
        // draw dispatcher is initialised through a function-local static, so this happens once per
        // process however many tests run.
        LuaValueCastTest::SetUp();
        static const bool s_drawDispatcher = (g_drawDispatcher.init(), true);
        (void)s_drawDispatcher;
        registerClientLuaApi();
        g_map.init();
    }
    void TearDown() override
    {
        // Polling after the clean runs whatever is still queued, so that it does not reach the
        // next test's map.
        g_map.clean();
        g_drawDispatcher.poll();
        LuaValueCastTest::TearDown();
    }
};

} // namespace

TEST_F(MapTextsLuaTest, ScriptsMakeBubblesAndPlaceThemOnTheMap)
{
    // A bubble belongs to its first speaker: Bob's message is taken, and Ann's in the same mode is
    // refused with false.
    run("bubble = StaticText.create()\n"
        "first = bubble:addMessage('Bob', 1, 'hello')\n"
        "refused = bubble:addMessage('Ann', 1, 'hi')\n"
        "g_map.addStaticText(bubble, {x = 100, y = 100, z = 7})");
    EXPECT_TRUE(eval<bool>("first"));
    EXPECT_FALSE(eval<bool>("refused"));
    EXPECT_EQ(eval<std::string>("describe(bubble:getColor())"), luaForm(Color(239, 239, 0)));
    run("bubble:setColor('#ff0000')");
    EXPECT_EQ(eval<std::string>("describe(bubble:getColor())"), luaForm(Color::red));
    EXPECT_TRUE(g_map.getStaticTexts().empty()) << "placed when the draw dispatcher runs";
    g_drawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    EXPECT_EQ(g_map.getStaticTexts()[0]->getPosition(), Position(100, 100, 7));
    run("bubble:setText('plain')");
    EXPECT_EQ(g_map.getStaticTexts()[0]->getText(), "plain");
    // Checked after another poll, as the placing was.
    run("g_map.cleanTexts()");
    g_drawDispatcher.poll();
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

TEST_F(MapTextsLuaTest, AnimatedTextsShowTheirTextOffsetAndColour)
{
    // Scripts cannot create an AnimatedText, as the nil type of its create shows, so the object is
    // made here and handed over as a global. Lua and the map then share it, which the pointer
    // comparison at the end confirms.
    const auto number = std::make_shared<AnimatedText>("25", 180);
    number->setOffset(Point(3, 7));
    push_luavalue(number);
    g_lua.setGlobal("number");
    EXPECT_EQ(eval<std::string>("number:getText()"), "25");
    EXPECT_EQ(eval<std::string>("describe(number:getOffset())"), luaForm(Point(3, 7)));
    EXPECT_EQ(eval<std::string>("describe(number:getColor())"), luaForm(Color::from8bit(180)));
    EXPECT_EQ(eval<std::string>("type(AnimatedText.create)"), "nil");
    run("g_map.addAnimatedText(number, {x = 5, y = 6, z = 7})");
    g_drawDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(g_map.getAnimatedTexts()[0], number);
}

TEST_F(MapTextsLuaTest, ACreaturesTextIsSetReadAndCleared)
{
    // The text is copied into a global between setting and clearing, since only the last state
    // could be read afterwards.
    run("creature = Creature.create()\n"
        "before = creature:getText()\n"
        "creature:setText('zzz', '#00ff00')\n"
        "during = creature:getText()\n"
        "creature:clearText()");
    EXPECT_EQ(eval<std::string>("before"), "");
    EXPECT_EQ(eval<std::string>("during"), "zzz");
    EXPECT_EQ(eval<std::string>("creature:getText()"), "");
}
