// The catalogue's schema as the wire sees it: closed enumerations, fields
// it does not declare, packed and unpacked repeated numbers.

#include <gtest/gtest.h>

#include "common/assetgen.h"
#include "things/appearances.pb.h"
#include "things/staticdata.pb.h"

using assetgen::Bytes;
namespace appearances = korvalin::protobuf::appearances;

namespace {

// A length-delimited field.
std::string field(int number, const std::string& body)
{
    // The low three bits of the tag hold the wire type, here 2 for a length-delimited value; field
    // 5 gives 5 << 3 | 2 = 42. Tag and length take one byte each, so the number must stay below 16
    // and the body below 128 bytes.
    return Bytes().u8(static_cast<uint32_t>(number << 3 | 2)).u8(static_cast<uint32_t>(body.size())).raw(body).data();
}

// A varint field has wire type 0, so the shifted number is the whole tag. The value is a single
// byte and must stay below 128.
std::string varint(int number, uint32_t value)
{
    return Bytes().u8(static_cast<uint32_t>(number << 3)).u8(value).data();
}

} // namespace

TEST(AppearanceSchemaTest, UnlistedEnumerationValuesLeaveTheFieldAtItsFirstValue)
{
    appearances::AppearanceFlagHook hook;
    // 7 is not listed in the enumeration, 2 is. Parsing succeeds all the same, and only the second
    // field counts as set.
    ASSERT_TRUE(hook.ParseFromString(varint(1, 7) + varint(2, 2)));
    EXPECT_FALSE(hook.has_south());
    EXPECT_EQ(hook.south(), appearances::HOOK_TYPE_SOUTH);
    EXPECT_EQ(hook.east(), appearances::HOOK_TYPE_EAST);
    // Kept aside and written again.
    EXPECT_EQ(hook.SerializeAsString(), varint(2, 2) + varint(1, 7));

    appearances::FrameGroup group;
    ASSERT_TRUE(group.ParseFromString(varint(1, 5)));
    EXPECT_EQ(group.fixed_frame_group(), appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE);

    // Messages that were never filled also report the first listed value.
    const appearances::SpriteAnimation animation;
    EXPECT_EQ(animation.loop_type(), appearances::ANIMATION_LOOP_TYPE_PINGPONG);
    EXPECT_EQ(appearances::AppearanceFlagMarket().category(), appearances::ITEM_CATEGORY_ARMORS);
    EXPECT_EQ(appearances::AppearanceFlagDefaultAction().action(), appearances::PLAYER_ACTION_NONE);
}

// Field numbers from 16 up need a two-byte tag, which varint() cannot write, so these are spelled
// out: 60 << 3 is 480, encoded as E0 03, and 65 << 3 is 520, encoded as 88 04.
TEST(AppearanceSchemaTest, UndeclaredFieldsParseAndAreIgnored)
{
    // AppearanceFlags 60 and 65 (reserved) around 6 (cumulative).
    const std::string flags = Bytes().u8(0xE0).u8(0x03).u8(1).data() + varint(6, 1) + Bytes().u8(0x88).u8(0x04).u8(9).data();
    appearances::AppearanceFlags parsed;
    ASSERT_TRUE(parsed.ParseFromString(flags));
    EXPECT_TRUE(parsed.cumulative());
    EXPECT_FALSE(parsed.has_take());
}

TEST(AppearanceSchemaTest, SpriteIdsParsePackedAndUnpacked)
{
    const std::string unpacked = varint(5, 3) + varint(5, 9) + varint(5, 100);
    const std::string packed = field(5, Bytes().u8(3).u8(9).u8(100).data());
    // A parser has to take both encodings for a repeated number, whichever one the schema uses for
    // writing.
    for (const std::string& bytes : {unpacked, packed}) {
        appearances::SpriteInfo info;
        ASSERT_TRUE(info.ParseFromString(bytes));
        EXPECT_EQ(std::vector<uint32_t>(info.sprite_id().begin(), info.sprite_id().end()), (std::vector<uint32_t>{3, 9, 100}));
    }
    // Written one tag an element.
    appearances::SpriteInfo info;
    for (const uint32_t id : {3, 9, 100})
        info.add_sprite_id(id);
    EXPECT_EQ(info.SerializeAsString(), unpacked);
}

TEST(AppearanceSchemaTest, StaticDataDefaults)
{
    korvalin::protobuf::staticdata::Staticdata empty;
    ASSERT_TRUE(empty.ParseFromString(""));
    // Sizes are never negative, so a sum of 0 means that each list is empty.
    EXPECT_EQ(empty.monsters_size() + empty.bosses_size() + empty.achievements_size() + empty.houses_size() + empty.quests_size(), 0);

    korvalin::protobuf::staticdata::Creature creature;
    ASSERT_TRUE(creature.ParseFromString(varint(1, 7)));
    EXPECT_EQ(creature.raceid(), 7u);
    EXPECT_FALSE(creature.has_outfit());
    // Reading an unset message gives its default instance, so these calls need no has_outfit()
    // check first.
    EXPECT_EQ(creature.outfit().looktype(), 0);
    EXPECT_EQ(creature.outfit().lookaddons(), 0);
    EXPECT_EQ(creature.outfit().lookitem(), 0);
    EXPECT_FALSE(creature.outfit().has_colors());
}
