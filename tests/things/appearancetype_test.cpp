/*
 * Checks how a ThingType is filled from a protobuf appearance: its sprite list, pattern grid,
 * animators, size, flags and market data. Tests describe sprite groups as plain values or edit an
 * appearance message by hand, pass it through one of the load helpers, and read the result back
 * through the type's getters. Flag tests skip the groups and apply a bare flags message to a fresh
 * type. Sprite sheets sit in the global g_spriteAppearances, which the fixture empties after each
 * test, because a type's size depends on the sheets listed there when it loads.
 */
#include "thingsfixture.h"

#include <functional>

#include "common/assetgencatalogue.h"
#include "things/framephaseanimation.h"
#include "things/spriteappearances.h"

using assetgen::AppearanceGroup;
namespace appearances = korvalin::protobuf::appearances;

namespace {

// These stand first in an AppearanceGroup. After them come the pattern counts in x, y and z, the
// layers, the sprite ids and the phase durations, so {Idle, 4, 1, 1, 2, ids, {}} is four patterns
// of two layers and no animation.
constexpr int Idle = appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE;
constexpr int Moving = appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING;
constexpr int Initial = appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL;

// Consecutive ids make a misplaced sprite visible: with first = 1, the id at index i is i + 1, so
// two swapped places change the compared list.
std::vector<uint32_t> countingIds(uint32_t first, size_t count)
{
    std::vector<uint32_t> ids(count);
    for (size_t i = 0; i < count; ++i)
        ids[i] = first + static_cast<uint32_t>(i);
    return ids;
}

// Each pair is a phase's shortest and longest duration. A group given an empty list instead has no
// animation and counts as a single phase.
std::vector<std::pair<uint32_t, uint32_t>> phases(int count)
{
    return std::vector<std::pair<uint32_t, uint32_t>>(count, {100, 100});
}

} // namespace

class AppearanceTypeTest : public ThingsTest
{
protected:
    // Sheets added by a test would otherwise still be listed for the next one, and a type expected
    // to keep the size (-1, -1) could find a sheet for its sprite.
    void TearDown() override
    {
        g_spriteAppearances.clear();
        ThingsTest::TearDown();
    }

    // The appearance lives inside the local catalogue, so it is gone when the call returns and the
    // checks can look at the type alone. It is added to the object list even when the category is
    // another one; the category argument by itself tells the type what it is.
    ThingTypePtr load(const std::vector<AppearanceGroup>& groups, ThingCategory category = ThingCategoryItem)
    {
        appearances::Appearances catalogue;
        appearances::Appearance* appearance = assetgen::addAppearance(catalogue.mutable_object(), 7, groups);
        return load(*appearance, category);
    }
    // The id is cut to 16 bits, so test ids must stay below 65536. An exception raised while
    // reading passes through to the caller, which the limit tests depend on.
    ThingTypePtr load(const appearances::Appearance& appearance, ThingCategory category = ThingCategoryItem)
    {
        ThingTypePtr type = ThingType::create();
        type->unserializeAppearance(static_cast<uint16_t>(appearance.id()), category, appearance);
        return type;
    }
    // No groups are read here, so whatever the type holds beyond its fresh state comes from the
    // flags that the callback set.
    ThingTypePtr withFlags(const std::function<void(appearances::AppearanceFlags&)>& fill)
    {
        appearances::AppearanceFlags flags;
        fill(flags);
        ThingTypePtr type = ThingType::create();
        type->applyAppearanceFlags(flags);
        return type;
    }
};

TEST_F(AppearanceTypeTest, AnItemOfOneGroupHasOnePhaseAndItsSprite)
{
    appearances::Appearances catalogue;
    appearances::Appearance* item = assetgen::addAppearance(catalogue.mutable_object(), 3031, {{Initial, 1, 1, 1, 1, {42}, {}}});
    item->set_name("gold coin");
    item->set_description("shiny");
    const ThingTypePtr type = load(*item);
    EXPECT_FALSE(type->isNull());
    EXPECT_EQ(type->getId(), 3031);
    EXPECT_EQ(type->getCategory(), ThingCategoryItem);
    EXPECT_EQ(type->getName(), "gold coin");
    EXPECT_EQ(type->getDescription(), "shiny");
    EXPECT_EQ(type->getAnimationPhases(), 1);
    // The group lists no phase durations, so neither animator is made although the type still
    // reports one phase.
    EXPECT_EQ(type->getAnimator(), nullptr);
    EXPECT_EQ(type->getIdleAnimator(), nullptr);
    EXPECT_EQ(type->getSprites(), std::vector<uint32_t>{42});
    EXPECT_EQ(type->getOpaqueState(), 0);
    EXPECT_EQ(type->getRealSize(), 0);
    // No listed sheet holds the sprite: the size stays that of a fresh type.
    EXPECT_EQ(type->getSize(), Size(-1, -1));
}

// The idle group fills 4 patterns * 2 layers * 1 phase = 8 places and the moving one 4 * 2 * 8 =
// 64. Both are joined in one list of 72 ids with the idle ones in front.
TEST_F(AppearanceTypeTest, AnOutfitKeepsItsIdleGroupFirstAndAnimatesOnlyTheMovingOne)
{
    const std::vector<uint32_t> idle = countingIds(1, 8);
    const std::vector<uint32_t> moving = countingIds(100, 64);
    const ThingTypePtr type =
        load({{Idle, 4, 1, 1, 2, idle, {}}, {Moving, 4, 1, 1, 2, moving, phases(8)}}, ThingCategoryCreature);
    // Asserted rather than expected, because the phase count is read through this pointer just
    // below.
    ASSERT_NE(type->getAnimator(), nullptr);
    EXPECT_EQ(type->getIdleAnimator(), nullptr);
    EXPECT_EQ(type->getAnimator()->getPhaseCount(), 8);
    EXPECT_EQ(type->getIdleAnimationPhases(), 1);
    EXPECT_EQ(type->getNumPatternX(), 4);
    EXPECT_EQ(type->getLayers(), 2);
    std::vector<uint32_t> expected = idle;
    expected.insert(expected.end(), moving.begin(), moving.end());
    EXPECT_EQ(type->getSprites(), expected);
    // The list is read by (phase, z, y, x, layer), the layer innermost.
    EXPECT_EQ(type->getSpriteIndex(-1, -1, 1, 3, 0, 0, 0), 7);
    // Phase 0 is the idle group's, so phase 1 is the first of the moving group and starts right
    // after the 8 idle ids. The index before it follows from x = 3 and layer 1: 3 * 2 + 1 = 7.
    EXPECT_EQ(type->getSpriteIndex(-1, -1, 0, 0, 0, 0, 1), 8);
}

// The animation is written into the message by hand, as the helper's groups carry durations but no
// loop count, start phase or synchronization. With a lone initial group the result is found in the
// idle animator.
TEST_F(AppearanceTypeTest, AnimatorsComeFromTheGroupsAnimation)
{
    appearances::Appearances catalogue;
    appearances::Appearance* effect = assetgen::addAppearance(catalogue.mutable_effect(), 1, {{Initial, 1, 1, 1, 1, {1, 2, 3}, {}}});
    appearances::SpriteAnimation* animation = effect->mutable_frame_group(0)->mutable_sprite_info()->mutable_animation();
    animation->set_synchronized(true);
    animation->set_loop_count(3);
    animation->set_default_start_phase(2);
    // The first and last phases have no duration of their own. They are expected to take 50 to 70
    // from the one real phase, including the phase that stands before it.
    for (const auto& [min, max] : {std::pair{0u, 0u}, {50u, 70u}, {0u, 0u}}) {
        appearances::SpritePhase* phase = animation->add_sprite_phase();
        phase->set_duration_min(min);
        phase->set_duration_max(max);
    }
    // No loop type: the message reads -1, the animator takes 0.
    EXPECT_EQ(animation->loop_type(), appearances::ANIMATION_LOOP_TYPE_PINGPONG);
    ThingTypePtr type = load(*effect, ThingCategoryEffect);
    ASSERT_NE(type->getIdleAnimator(), nullptr);
    // This refers into the animator owned by the type, so it must not be read once the variable is
    // given a newly loaded type further down.
    const FramePhaseAnimation& animator = *type->getIdleAnimator();
    EXPECT_EQ(animator.getLoopType(), 0);
    EXPECT_FALSE(animator.isAsync());
    EXPECT_EQ(animator.getLoopCount(), 3);
    EXPECT_EQ(animator.getStartPhase(), 2);
    ASSERT_EQ(animator.getDurations().size(), 3u);
    for (const FramePhaseAnimation::Duration& duration : animator.getDurations()) {
        EXPECT_EQ(duration.min, 50);
        EXPECT_EQ(duration.max, 70);
    }

    // The value is the same one the message already read by default. What changes is that the
    // field is now present, and presence decides whether the animator takes -1 or falls back to 0.
    animation->set_loop_type(appearances::ANIMATION_LOOP_TYPE_PINGPONG);
    type = load(*effect, ThingCategoryEffect);
    EXPECT_EQ(type->getIdleAnimator()->getLoopType(), -1);
}

// The idle group has the larger grid, 4 patterns by 2 layers, so the moving group of a single
// pattern and layer is spread over 8 places in each of its phases.
TEST_F(AppearanceTypeTest, GroupsOfOtherLayoutsAreRegroupedOntoTheLargest)
{
    const std::vector<uint32_t> first = countingIds(1, 8);
    const ThingTypePtr type = load({{Idle, 4, 1, 1, 2, first, {}}, {Moving, 1, 1, 1, 1, {99}, phases(2)}});
    EXPECT_EQ(type->getNumPatternX(), 4);
    EXPECT_EQ(type->getLayers(), 2);
    std::vector<uint32_t> expected = first;
    // Three phases of 8 places make 24: one idle phase, then two moving ones. The new places start
    // at 0, and the last 8 stay so because the second moving phase has no id.
    expected.resize(8 + 16, 0);
    // The second group lists one id for two phases: the missing one is 0,
    // and each phase repeats its only pattern and layer 8 times.
    std::fill(expected.begin() + 8, expected.begin() + 16, 99);
    EXPECT_EQ(type->getSprites(), expected);
}

// Both groups are 2 by 1 by 1 with one layer, so nothing is repeated. The moving group has 2
// patterns * 2 phases = 4 places and five ids, so the 7 is left out.
TEST_F(AppearanceTypeTest, GroupsOfOneLayoutKeepTheirListAsItIs)
{
    const ThingTypePtr type = load({{Idle, 2, 1, 1, 1, {1, 2}, {}}, {Moving, 2, 1, 1, 1, {3, 4, 5, 6, 7}, phases(2)}});
    // Extra ids are not the group's; a short list leaves 0.
    EXPECT_EQ(type->getSprites(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    const ThingTypePtr shortList = load({{Initial, 2, 2, 1, 1, {1, 2, 3}, {}}});
    // A grid of 2 by 2 needs four ids and gets three.
    EXPECT_EQ(shortList->getSprites(), (std::vector<uint32_t>{1, 2, 3, 0}));
}

TEST_F(AppearanceTypeTest, RegroupingReadsAZeroCountAsOneAndStaysInsideTheGroup)
{
    // The second group has no layers, so no places of its own: it reads 0,
    // never the ids after it.
    const ThingTypePtr type = load({{Idle, 2, 1, 1, 1, {1, 2}, {}}, {Moving, 1, 1, 1, 0, {7}, {}}, {Initial, 1, 1, 1, 1, {9}, {}}});
    // The common grid has two places a phase. The idle ids fill the first pair, the group without
    // layers gives the pair of zeros instead of its 7, and the last group repeats 9 over both
    // patterns.
    EXPECT_EQ(type->getSprites(), (std::vector<uint32_t>{1, 2, 0, 0, 9, 9}));
}

// Both limits are inclusive and apply to the whole type, not to a single group. Each is tried with
// the largest value that passes and with one beyond it.
TEST_F(AppearanceTypeTest, SpriteAndPhaseLimitsFailTheType)
{
    const std::vector<uint32_t> full(4096, 5);
    // 16 * 16 * 16 = 4096 places, exactly the limit. The same grid with two phases needs 8192 and
    // is refused below.
    EXPECT_EQ(load({{Initial, 16, 16, 16, 1, full, {}}})->getSprites().size(), 4096u);
    // Turns the exception into its text, so a refusal can be compared like any value. A load that
    // succeeds gives a text of its own, which makes the comparison fail with a readable message.
    const auto failure = [&](const std::vector<AppearanceGroup>& groups) {
        try {
            load(groups);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(failure({{Initial, 16, 16, 16, 1, full, phases(2)}}), "a thing type has more than 4096 sprites");
    // 255 ^ 4 places: counted in 64 bits, refused before anything is made.
    EXPECT_EQ(failure({{Initial, 255, 255, 255, 255, {1}, {}}}), "a thing type has more than 4096 sprites");
    // The phases of both groups are added up: 200 + 56 = 256 is one too many, while 200 + 55 = 255
    // still loads.
    EXPECT_EQ(failure({{Initial, 1, 1, 1, 1, {1}, phases(200)}, {Moving, 1, 1, 1, 1, {1}, phases(56)}}),
              "a thing type has more than 255 animation phases");
    EXPECT_EQ(load({{Initial, 1, 1, 1, 1, {1}, phases(200)}, {Moving, 1, 1, 1, 1, {1}, phases(55)}})->getSprites().size(), 255u);
    // Each group fits, but the common grid of both does not.
    EXPECT_EQ(failure({{Idle, 32, 32, 1, 1, std::vector<uint32_t>(1024, 1), {}}, {Moving, 1, 1, 32, 1, std::vector<uint32_t>(32, 1), {}}}),
              "a thing type has more than 4096 sprites");
}

TEST_F(AppearanceTypeTest, TheSizeIsTheFirstSpritesSheetLayoutInTiles)
{
    // A sheet is given its first and last sprite id and its layout number. The ranges meet without
    // overlapping, so an id from 1 to 252 belongs to one sheet and 999 to none.
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 144, 0, "a"));
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(145, 216, 1, "b"));
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(217, 252, 3, "c"));
    // Sprite 150 lies in the sheet of 145 to 216, whose layout 1 gives tiles one wide and two
    // high. Sprite 220 falls in the third sheet, whose layout 3 gives two by two.
    EXPECT_EQ(load({{Initial, 1, 1, 1, 1, {150}, {}}})->getSize(), Size(1, 2));
    EXPECT_EQ(load({{Initial, 1, 1, 1, 1, {220}, {}}})->getSize(), Size(2, 2));
    // The last group that finds a sheet decides.
    EXPECT_EQ(load({{Idle, 1, 1, 1, 1, {220}, {}}, {Moving, 1, 1, 1, 1, {2}, {}}, {Initial, 1, 1, 1, 1, {999}, {}}})->getSize(),
              Size(1, 1));
    EXPECT_EQ(load({{Initial, 1, 1, 1, 1, {999}, {}}})->getSize(), Size(-1, -1));
    // A group without ids has no first sprite to look up, and loading must cope with that rather
    // than read past the empty list.
    EXPECT_EQ(load({{Initial, 1, 1, 1, 1, {}, {}}})->getSize(), Size(-1, -1));
    // Nothing is decoded to learn a size.
    for (const SpriteSheetPtr& sheet : g_spriteAppearances.getSheets())
        EXPECT_EQ(sheet->loadState.load(), 0);
}

TEST_F(AppearanceTypeTest, EachFlagSetsItsBit)
{
    using Flags = appearances::AppearanceFlags;
    // A negative bit marks a flag that must leave the whole flag word at 0.
    struct Case
    {
        const char* name;
        std::function<void(Flags&)> fill;
        int bit;
    };
    // Message flags such as bank count as soon as they are present, and bottom and top count even
    // when set to false. Plain booleans such as take must be true. The two hook cases use the same
    // field and differ in its value. Bits 9, 44 and 48 are expected of no flag here.
    const Case cases[] = {
        {"bank", [](Flags& f) { f.mutable_bank(); }, 0},
        {"clip", [](Flags& f) { f.set_clip(true); }, 1},
        {"bottom", [](Flags& f) { f.set_bottom(false); }, 2},
        {"top", [](Flags& f) { f.set_top(false); }, 3},
        {"container", [](Flags& f) { f.set_container(true); }, 4},
        {"cumulative", [](Flags& f) { f.set_cumulative(true); }, 5},
        {"forceuse", [](Flags& f) { f.set_forceuse(true); }, 6},
        {"multiuse", [](Flags& f) { f.set_multiuse(true); }, 7},
        {"write", [](Flags& f) { f.mutable_write(); }, 8},
        {"write_once", [](Flags& f) { f.mutable_write_once(); }, 10},
        {"liquidcontainer", [](Flags& f) { f.set_liquidcontainer(true); }, 11},
        {"liquidpool", [](Flags& f) { f.set_liquidpool(true); }, 12},
        {"unpass", [](Flags& f) { f.set_unpass(true); }, 13},
        {"unmove", [](Flags& f) { f.set_unmove(true); }, 14},
        {"unsight", [](Flags& f) { f.set_unsight(true); }, 15},
        {"avoid", [](Flags& f) { f.set_avoid(true); }, 16},
        {"take", [](Flags& f) { f.set_take(true); }, 17},
        {"hang", [](Flags& f) { f.set_hang(true); }, 18},
        {"hook south", [](Flags& f) { f.mutable_hook()->set_south(appearances::HOOK_TYPE_SOUTH); }, 19},
        {"hook east", [](Flags& f) { f.mutable_hook()->set_south(appearances::HOOK_TYPE_EAST); }, 20},
        {"rotate", [](Flags& f) { f.set_rotate(true); }, 21},
        {"light", [](Flags& f) { f.mutable_light(); }, 22},
        {"dont_hide", [](Flags& f) { f.set_dont_hide(true); }, 23},
        {"translucent", [](Flags& f) { f.set_translucent(true); }, 24},
        {"shift", [](Flags& f) { f.mutable_shift(); }, 25},
        {"height", [](Flags& f) { f.mutable_height(); }, 26},
        {"lying_object", [](Flags& f) { f.set_lying_object(true); }, 27},
        {"animate_always", [](Flags& f) { f.set_animate_always(true); }, 28},
        {"automap", [](Flags& f) { f.mutable_automap(); }, 29},
        {"lenshelp", [](Flags& f) { f.mutable_lenshelp(); }, 30},
        {"fullbank", [](Flags& f) { f.set_fullbank(true); }, 31},
        {"ignore_look", [](Flags& f) { f.set_ignore_look(true); }, 32},
        {"clothes", [](Flags& f) { f.mutable_clothes(); }, 33},
        {"market", [](Flags& f) { f.mutable_market(); }, 34},
        {"usable", [](Flags& f) { f.set_usable(true); }, 35},
        {"wrap", [](Flags& f) { f.set_wrap(true); }, 36},
        {"unwrap", [](Flags& f) { f.set_unwrap(true); }, 37},
        {"wearout", [](Flags& f) { f.set_wearout(true); }, 38},
        {"clockexpire", [](Flags& f) { f.set_clockexpire(true); }, 39},
        {"expire", [](Flags& f) { f.set_expire(true); }, 40},
        {"expirestop", [](Flags& f) { f.set_expirestop(true); }, 41},
        {"show_off_socket", [](Flags& f) { f.set_show_off_socket(true); }, 42},
        {"topeffect", [](Flags& f) { f.set_topeffect(true); }, 43},
        {"deco_kit", [](Flags& f) { f.set_deco_kit(true); }, 45},
        {"npcsaledata", [](Flags& f) { f.add_npcsaledata(); }, 46},
        {"ammo", [](Flags& f) { f.set_ammo(true); }, 47},
        {"dual_wielding", [](Flags& f) { f.set_dual_wielding(true); }, 49},
        {"skillwheel_gem", [](Flags& f) { f.mutable_skillwheel_gem(); }, 50},
        // Flags without a bit of their own.
        {"default_action", [](Flags& f) { f.mutable_default_action(); }, -1},
        {"cyclopediaitem", [](Flags& f) { f.mutable_cyclopediaitem(); }, -1},
        {"upgradeclassification", [](Flags& f) { f.mutable_upgradeclassification(); }, -1},
        {"proficiency", [](Flags& f) { f.mutable_proficiency(); }, -1},
        {"a false boolean", [](Flags& f) { f.set_take(false); }, -1},
        {"unread fields", [](Flags& f) { f.set_corpse(true); f.set_hook_south(true); f.mutable_transparencylevel(); }, -1},
    };
    for (const Case& c : cases) {
        const ThingTypePtr type = withFlags(c.fill);
        // The whole word is compared, so a flag that also sets a second bit fails. The shifted 1
        // has to be 64 bits wide because the bits go up to 50, where shifting an int would be
        // undefined.
        EXPECT_EQ(type->getFlags(), c.bit < 0 ? 0 : uint64_t{1} << c.bit) << c.name;
    }
}

// Several values are chosen too large for the member that receives them, so the test shows which
// high bits are dropped. The others are kept whole.
TEST_F(AppearanceTypeTest, ValuedFlagsTakeTheirFieldsWidths)
{
    const ThingTypePtr type = withFlags([](appearances::AppearanceFlags& f) {
        // The bit above the low 16 is lost: 0x10096 reads back as 0x96.
        f.mutable_bank()->set_waypoints(0x10096);
        f.mutable_write()->set_max_text_length(100);
        f.mutable_write_once()->set_max_text_length_once(2000);
        // The bit above the low 8 is lost, so 0x103 gives an intensity of 3. Elevation, automap
        // color and cloth slot drop theirs in the same way.
        f.mutable_light()->set_brightness(0x103);
        f.mutable_light()->set_color(215);
        f.mutable_shift()->set_x(8);
        f.mutable_shift()->set_y(16);
        f.mutable_height()->set_elevation(0x108);
        f.mutable_automap()->set_color(0x1D7);
        f.mutable_lenshelp()->set_id(0x1001);
        f.mutable_clothes()->set_slot(0x109);
        f.mutable_default_action()->set_action(appearances::PLAYER_ACTION_OPEN);
        // 70000 does not fit in 16 bits and must come back unchanged, as must the proficiency id
        // of 80000.
        f.mutable_cyclopediaitem()->set_cyclopedia_type(70000);
        f.mutable_upgradeclassification()->set_upgrade_classification(0x10004);
        f.mutable_skillwheel_gem()->set_gem_quality_id(3);
        f.mutable_skillwheel_gem()->set_vocation_id(4);
        f.mutable_proficiency()->set_proficiency_id(80000);
        appearances::AppearanceFlagNPC* npc = f.add_npcsaledata();
        npc->set_name("Ann");
        npc->set_location("Port");
        npc->set_sale_price(10);
        npc->set_buy_price(30);
        npc->set_currency_object_type_id(3031);
        npc->set_currency_quest_flag_display_name("coins");
        // A second offer with nothing but a buy price, there to give the mean price two values to
        // work on.
        f.add_npcsaledata()->set_buy_price(50);
    });
    EXPECT_EQ(type->getGroundSpeed(), 0x96);
    // Both writing flags, the second's length.
    EXPECT_TRUE(type->isWritable());
    EXPECT_TRUE(type->isWritableOnce());
    EXPECT_EQ(type->getMaxTextLength(), 2000);
    EXPECT_EQ(type->getLight().intensity, 3);
    EXPECT_EQ(type->getLight().color, 215);
    EXPECT_EQ(type->getDisplacement(), Point(8, 16));
    EXPECT_EQ(type->getElevation(), 8);
    EXPECT_EQ(type->getMinimapColor(), 0xD7);
    EXPECT_EQ(type->getLensHelp(), 1);
    EXPECT_EQ(type->getClothSlot(), 9);
    EXPECT_EQ(type->getDefaultAction(), appearances::PLAYER_ACTION_OPEN);
    EXPECT_FALSE(type->hasDefaultAction());
    EXPECT_EQ(type->getCyclopediaType(), 70000u);
    EXPECT_EQ(type->getClassification(), 4);
    EXPECT_EQ(type->getSkillWheelGemQualityId(), 3u);
    EXPECT_EQ(type->getSkillWheelGemVocationId(), 4u);
    EXPECT_EQ(type->getProficiencyId(), 80000u);
    // Asserted, since the first entry is read by index next.
    ASSERT_EQ(type->getNpcSaleData().size(), 2u);
    const NPCData& npc = type->getNpcSaleData()[0];
    EXPECT_EQ(npc.name, "Ann");
    EXPECT_EQ(npc.location, "Port");
    EXPECT_EQ(npc.salePrice, 10u);
    EXPECT_EQ(npc.buyPrice, 30u);
    EXPECT_EQ(npc.currencyObjectTypeId, 3031u);
    EXPECT_EQ(npc.currencyQuestFlagDisplayName, "coins");
    // The mean is taken over the buy prices, (30 + 50) / 2 = 40. The sale price of 10 has no part
    // in it.
    EXPECT_EQ(type->getMeanPrice(), 40);
}

TEST_F(AppearanceTypeTest, HooksFollowTheirValueNotTheirField)
{
    // The east field holds the south value, and the type ends up hooked south.
    const ThingTypePtr east = withFlags([](auto& f) { f.mutable_hook()->set_east(appearances::HOOK_TYPE_SOUTH); });
    EXPECT_TRUE(east->isHookSouth());
    EXPECT_FALSE(east->isHookEast());
    // Both fields hold the east value, so setting the south field must not add a south hook.
    const ThingTypePtr both = withFlags([](auto& f) {
        f.mutable_hook()->set_south(appearances::HOOK_TYPE_EAST);
        f.mutable_hook()->set_east(appearances::HOOK_TYPE_EAST);
    });
    EXPECT_FALSE(both->isHookSouth());
    EXPECT_TRUE(both->isHookEast());
}

TEST_F(AppearanceTypeTest, MarketDataAndItsName)
{
    appearances::Appearances catalogue;
    appearances::Appearance* item = assetgen::addAppearance(catalogue.mutable_object(), 3500, {{Initial, 1, 1, 1, 1, {1}, {}}});
    item->set_name("plate armor");
    appearances::AppearanceFlagMarket* market = item->mutable_flags()->mutable_market();
    market->set_name("market plate");
    // One bit more than 16: the type keeps 0xDAC. The minimum level 0x10014 is cut likewise, to
    // 0x14 = 20.
    market->set_trade_as_object_id(0x10DAC);
    market->set_show_as_object_id(3501);
    market->set_minimum_level(0x10014);
    market->add_restrict_to_profession(appearances::PLAYER_PROFESSION_KNIGHT);
    market->add_restrict_to_profession(appearances::PLAYER_PROFESSION_DRUID);
    market->add_restrict_to_profession(appearances::PLAYER_PROFESSION_ANY);
    market->add_restrict_to_profession(appearances::PLAYER_PROFESSION_NONE);

    ThingTypePtr type = load(*item);
    const MarketData& data = type->getMarketData();
    EXPECT_TRUE(type->isMarketable());
    // No category in the message: it reads as the first category.
    EXPECT_EQ(data.category, appearances::ITEM_CATEGORY_ARMORS);
    EXPECT_EQ(data.tradeAs, 0xDAC);
    EXPECT_EQ(data.showAs, 3501);
    EXPECT_EQ(data.requiredLevel, 20);
    // Four listed professions come to a mask of two bits, 9 = 1 | 8. Listing ANY beside named
    // professions does not open the mask to all of them.
    EXPECT_EQ(data.restrictVocation, 9);
    // The item has a name of its own, so the market's "market plate" is not used.
    EXPECT_EQ(data.name, "plate armor");

    // Laid over a type of the legacy assets, the market's name fills only an
    // empty one; the vocation mask adds to the one there.
    useVersion(1340, {GameFeatures::FeatureLegacyAssets});
    appearances::AppearanceFlags more;
    more.mutable_market()->set_name("other name");
    // This profession stands for the bit 512, which the first message did not set, so the mask
    // after the second one is 9 | 512 = 521.
    more.mutable_market()->add_restrict_to_profession(appearances::PLAYER_PROFESSION_PROMOTED);
    type->applyAppearanceFlags(more);
    EXPECT_EQ(type->getMarketData().name, "plate armor");
    EXPECT_EQ(type->getMarketData().restrictVocation, 9 | 512);
    // A fresh type has no name yet, so here the market's name is taken.
    const ThingTypePtr unnamed = ThingType::create();
    unnamed->applyAppearanceFlags(more);
    EXPECT_EQ(unnamed->getMarketData().name, "other name");
}

// Applying a second message never clears what a first one set: a false take leaves the bit alone,
// and a flag the message does not mention, such as cumulative, stays too. A type that must lose a
// flag has to be built anew.
TEST_F(AppearanceTypeTest, FlagsAreOnlyEverAdded)
{
    ThingTypePtr type = withFlags([](auto& f) { f.set_take(true); f.set_cumulative(true); });
    appearances::AppearanceFlags none;
    none.set_take(false);
    type->applyAppearanceFlags(none);
    EXPECT_TRUE(type->isPickupable());
    EXPECT_TRUE(type->isStackable());
}
