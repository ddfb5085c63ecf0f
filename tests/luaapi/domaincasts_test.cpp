/*
 * Checks how C++ values cross into Lua and back. Values pushed from C++ are compared through the
 * text that luaForm gives, and Lua expressions are read back through cast, which yields an
 * optional. For the geometry, colour and device types nil reads as a default value, while input of
 * the wrong shape gives std::nullopt, so the tests keep these two outcomes apart.
 */
#include <optional>
#include <string>

#include "kzml/kzmlnode.h"
#include "kzml/luakzmlcasts.h"
#include "lua/luacasttest.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "platform/luadevicecasts.h"

namespace {

TEST_F(LuaValueCastTest, ValueTypesRoundTripAndReadTheirTextForms)
{
    EXPECT_EQ(luaForm(Rect(10, 20, 5, 4)), "{height=number:4,width=number:5,x=number:10,y=number:20}");
    EXPECT_EQ(cast<Rect>("{x = 10, y = 20, width = 5, height = 4}"), Rect(10, 20, 5, 4));
    const Rect rect = *cast<Rect>("{x = 10, y = 20, width = 5, height = 4}");
    // The edges are inclusive: 10 + 5 - 1 = 14 and 20 + 4 - 1 = 23.
    EXPECT_EQ(rect.right(), 14);
    EXPECT_EQ(rect.bottom(), 23);
    EXPECT_EQ(cast<Rect>("'1 2 3 4'"), Rect(1, 2, 3, 4));
    EXPECT_EQ(cast<Rect>("nil"), Rect());
    EXPECT_EQ(cast<Rect>("'1 2 3'"), std::nullopt);

    EXPECT_EQ(luaForm(Point(3, -4)), "{x=number:3,y=number:-4}");
    EXPECT_EQ(cast<Point>("'10 20'"), Point(10, 20));
    // The text form is strict, so a trailing space or a missing number refuses it, whereas a table
    // may leave out a field and gets 0 for it.
    EXPECT_EQ(cast<Point>("'10 20 '"), std::nullopt);
    EXPECT_EQ(cast<Point>("'10'"), std::nullopt);
    EXPECT_EQ(cast<Point>("{x = 5}"), Point(5, 0));
    EXPECT_EQ(cast<Point>("nil"), Point(0, 0));
    EXPECT_EQ(cast<Point>("true"), std::nullopt);

    EXPECT_EQ(luaForm(Size(640, 480)), "{height=number:480,width=number:640}");
    EXPECT_EQ(cast<Size>("'7 8'"), Size(7, 8));
    EXPECT_EQ(cast<Size>("nil"), Size(0, 0));

    EXPECT_EQ(luaForm(Color(255, 128, 0, 64)), "{a=number:64,b=number:0,g=number:128,r=number:255}");
    EXPECT_EQ(cast<Color>("{r = 255, g = 128, b = 0, a = 64}"), Color(255, 128, 0, 64));
    EXPECT_EQ(cast<Color>("{r = 255, g = 255, b = 255}"), Color(255, 255, 255, 0)); // no alpha: transparent
    EXPECT_EQ(cast<Color>("'red'"), Color(255, 0, 0, 255));
    EXPECT_EQ(cast<Color>("nil"), Color());
    EXPECT_EQ(cast<Color>("false"), std::nullopt);

    // Fields that are not numbers read as 0; channels keep their low byte.
    EXPECT_EQ(cast<Rect>("{x = 'a', y = {}, width = 5, height = '2'}"), Rect(0, 0, 5, 2));
    // 300 is 256 + 44 and keeps 44, -1 keeps 255, and 255.9 loses its fraction.
    EXPECT_EQ(cast<Color>("{r = 300, g = -1, b = 'x', a = 255.9}"), Color(44, 255, 0, 255));
    // Coordinates wrap to 32 bits: the low half of 2^40 is 0, and one below the smallest int comes
    // round to the largest.
    EXPECT_EQ(cast<Point>("{x = 2^40, y = -2^31 - 1}"), Point(0, 2147483647));
}

TEST_F(LuaValueCastTest, DevicesAreTablesOfTwoCodes)
{
    EXPECT_EQ(luaForm(Platform::Device{Platform::Mobile, Platform::Android}), "{os=number:4,type=number:2}");
    const auto device = cast<Platform::Device>("{type = 3, os = 2}");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->type, Platform::Browser);
    EXPECT_EQ(device->os, Platform::Linux);
    EXPECT_EQ(cast<Platform::Device>("nil"), (Platform::Device{Platform::DeviceUnknown, Platform::OsUnknown}));
    EXPECT_EQ(cast<Platform::Device>("'1 2'"), std::nullopt);
}

TEST_F(LuaValueCastTest, KzmlNodesBecomeTablesOfTheirChildren)
{
    const KZMLNodePtr root = KZMLNode::create();
    root->addChild(KZMLNode::create("a", "1"));
    root->addChild(KZMLNode::create("b", "true"));
    root->writeIn("x");
    root->writeIn("y");
    const KZMLNodePtr block = KZMLNode::create("block", true);
    block->addChild(KZMLNode::create("f", "2.5"));
    block->addChild(KZMLNode::create("empty", true));
    root->addChild(block);
    const KZMLNodePtr hollow = KZMLNode::create("hollow", true);
    hollow->addChild(KZMLNode::create("none", true));
    root->addChild(hollow);
    // Values take the Lua type their text reads as. The untagged x and y, added third and fourth,
    // get keys 2 and 3. A child without a value is dropped, and so is hollow, which has nothing
    // else inside.
    EXPECT_EQ(luaForm(root), "{2=string:x,3=string:y,a=number:1,b=boolean:true,block={f=number:2.5}}");
    EXPECT_EQ(luaForm(KZMLNodePtr()), "nil:nil");

    const auto node = cast<KZMLNodePtr>("{10, 20, name = 'n', flag = false, sub = {k = 'v'}, [true] = 'untagged'}");
    ASSERT_TRUE(node);
    const KZMLNodePtr& n = *node;
    EXPECT_TRUE(n->isUnique());
    EXPECT_EQ(n->valueAt<std::string>("1"), "10");
    EXPECT_EQ(n->valueAt<std::string>("2"), "20");
    EXPECT_EQ(n->valueAt<std::string>("name"), "n");
    EXPECT_EQ(n->valueAt<std::string>("flag"), "false");
    EXPECT_EQ(n->at("sub")->valueAt<std::string>("k"), "v");
    // Six children: two list entries tagged by their index, three named ones, and the entry under
    // the boolean key, which still counts.
    EXPECT_EQ(n->size(), 6u);
    EXPECT_EQ(cast<KZMLNodePtr>("'text'"), std::nullopt);
}

} // namespace
