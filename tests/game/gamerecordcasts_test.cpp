/*
 * Checks the conversion of game records to Lua tables and back through the shared cast fixture,
 * which prints a table as sorted "field=type:value" text.
 */
#include <gtest/gtest.h>

#include "game/gameluacasts.h"
#include "game/wheelpartyrecords.h"
#include "lua/luacasttest.h"

// The game's window records as Lua sees them.

TEST_F(LuaValueCastTest, AGemsLockedFlagIsANumberBothWays)
{
    WheelGem gem;
    gem.gemID = 7;
    gem.locked = 1;
    gem.supremeBonus = 3;
    // Fields never set still appear, as 0, so a script finds no nil.
    EXPECT_EQ(luaForm(gem), "{gemDomain=number:0,gemID=number:7,gemType=number:0,lesserBonus=number:0,locked=number:1,"
                            "regularBonus=number:0,supremeBonus=number:3}");
    const auto fromTrue = cast<WheelGem>("{gemID = 70000, locked = true}");
    ASSERT_TRUE(fromTrue);
    EXPECT_EQ(fromTrue->locked, 0) << "a boolean is no number";
    // 70000 - 65536 = 4464.
    EXPECT_EQ(fromTrue->gemID, 70000 & 0xFFFF) << "the low 16 bits";
    EXPECT_EQ(cast<WheelGem>("{locked = 1}")->locked, 1);
    EXPECT_EQ(cast<WheelGem>("5"), std::nullopt);
}

TEST_F(LuaValueCastTest, PartyTotalsAbove32BitsReachLuaWhole)
{
    PartyMemberData member;
    member.memberID = 9;
    // Above 4294967295, the largest 32-bit value, so a narrower step on the way would change it.
    member.loot = 5'000'000'000ull;
    EXPECT_EQ(luaForm(member), "{damage=number:0,healing=number:0,highlight=number:0,loot=number:5000000000,"
                               "memberID=number:9,supply=number:0}");
    EXPECT_EQ(luaForm(PartyMemberName{3, "Ana"}), "{memberID=number:3,memberName=string:Ana}");
}
