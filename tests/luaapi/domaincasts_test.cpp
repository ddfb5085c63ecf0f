#include <optional>
#include <string>

#include "kzml/kzmlnode.h"
#include "lua/luacasttest.h"
#include "luaapi/luadevicecasts.h"
#include "luaapi/luakzmlcasts.h"

namespace {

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
    EXPECT_EQ(n->size(), 6u);
    EXPECT_EQ(cast<KZMLNodePtr>("'text'"), std::nullopt);
}

} // namespace
