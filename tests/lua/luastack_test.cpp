/*
 * Pins down the stack behaviour of the Lua interface: what reading, popping and clearing do to the
 * values there, how strong and weak references behave, and what an error outside any protected
 * call leaves behind. Most checks compare the stack size afterwards, because a value left over
 * would shift whatever is read next.
 */
#include <string>
#include <string_view>
#include <utility>

#include "lua/luaexception.h"
#include "luatest.h"

using luatest::LuaTest;

namespace {

class LuaStackTest : public LuaTest
{};

TEST_F(LuaStackTest, PopAndReadingRules)
{
    g_lua.pushInteger(1);
    // Zero and negative counts remove nothing, so the integer stays.
    g_lua.pop(0);
    g_lua.pop(-3);
    EXPECT_EQ(g_lua.stackSize(), 1);

    g_lua.pushNumber(12.5);
    EXPECT_EQ(g_lua.toString(), "12.5");
    EXPECT_TRUE(g_lua.isString() && g_lua.typeName() == "string"); // replaced by its text
    g_lua.pop();

    g_lua.newTable();
    // A table reads as empty text and stays where it is; popInteger then removes it and gives 0.
    EXPECT_EQ(g_lua.toString(), "");
    EXPECT_EQ(g_lua.popInteger(), 0);
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.popBoolean());
    // The explicit length keeps what follows the zero byte; from the bare literal the view would
    // have length 1.
    g_lua.pushString(std::string_view("a\0b", 3));
    EXPECT_EQ(g_lua.toString().size(), 3u);
    EXPECT_EQ(g_lua.toStringView(), std::string_view("a\0b", 3)); // a zero byte does not end the view
    // Two values remain here: this string and the integer pushed at the start.
    g_lua.pop(2);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaStackTest, GetGlobalFieldGivesNilForAnythingNotReadable)
{
    run("t = {f = 'v'} n = 5 b = true");
    const std::pair<const char*, const char*> missing[] = {{"nosuch", "f"}, {"t", "g"}, {"n", "f"}, {"b", "f"}};
    for (const auto& [global, field] : missing) {
        g_lua.getGlobalField(global, field);
        EXPECT_TRUE(g_lua.isNil()) << global << "." << field;
        g_lua.pop();
    }
    g_lua.getGlobalField("t", "f");
    EXPECT_EQ(g_lua.popString(), "v");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaStackTest, ClearTableEmptiesArrayAndHashParts)
{
    run("t = {1, 2, 3, 4, a = 1, b = 2, [true] = 3}");
    g_lua.pushInteger(99); // something below, which must stay
    g_lua.getGlobal("t");
    // The entries go but the table stays on the stack, hence a size of 2 with the 99 below it.
    g_lua.clearTable(-1);
    EXPECT_EQ(g_lua.stackSize(), 2);
    g_lua.pop();
    EXPECT_EQ(g_lua.popInteger(), 99);
    EXPECT_TRUE(eval<bool>("next(t) == nil"));
}

TEST_F(LuaStackTest, UnrefIgnoresNilReferencesAndClosedStates)
{
    g_lua.pushNil();
    const int nilRef = g_lua.ref();
    EXPECT_EQ(nilRef, -1);
    g_lua.unref(nilRef);
    g_lua.pushString("kept");
    const int ref = g_lua.ref();
    g_lua.getRef(ref);
    EXPECT_EQ(g_lua.popString(), "kept");
    g_lua.closeLuaState();
    // The reference belongs to a state that is gone, so this must do nothing.
    g_lua.unref(ref);
    g_lua.init();
}

TEST_F(LuaStackTest, WeakReferencesAreConsecutiveAndDoNotKeepValues)
{
    run("kept = {}");
    g_lua.getGlobal("kept");
    const int first = g_lua.weakRef();
    g_lua.newTable();
    const int second = g_lua.weakRef();
    EXPECT_EQ(second, first + 1);
    // The global still holds the first table, while nothing holds the second.
    g_lua.collectGarbage();
    g_lua.getWeakRef(first);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.getWeakRef(second);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(2);
}

TEST_F(LuaStackTest, AnUnprotectedCallWithNoLuaCodeRunningThrowsInsteadOfAborting)
{
    g_lua.loadBuffer("error('outside any handler')", "=top");
    g_lua.pushInteger(7); // a value below the call stays untouched by a success...
    // Moves the 7 below the loaded chunk, which has to be on top for a call without arguments.
    g_lua.insert(-2);
    try {
        g_lua.call(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        // Lua uses a chunk name that starts with '=' as it stands without that sign, so the
        // position reads "top:1:".
        EXPECT_NE(std::string(e.what()).find("top:1: outside any handler"), std::string::npos) << e.what();
    }
    EXPECT_EQ(g_lua.stackSize(), 0); // ...but the exception empties the frame
}

} // namespace
