// A thing type from an entry of the appearance catalogue.

#include <algorithm>
#include <cmath>

#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "stdext/exception.h"
#include "things/appearances.pb.h"
#include "things/framephaseanimation.h"
#include "things/spriteappearances.h"
#include "things/thingtype.h"

namespace appearances = korvalin::protobuf::appearances;

namespace {

// Limits both the sprites as listed and the common grid made from them.
constexpr uint64_t MaxSpritesPerType = 4096;
// A type's phase count is one byte.
constexpr uint64_t MaxPhasesPerType = 255;

// Where one frame group's sprites lie in the type's list and how they are
// laid out.
struct GroupLayout
{
    uint64_t first{0};
    // Places the group owns, the product of its three pattern counts, layers and phases; 0 when
    // one of them is 0.
    uint64_t count{0};
    int patternX{0};
    int patternY{0};
    int patternZ{0};
    int layers{0};
    int phases{0};
};

// Used only for groups with more than one phase. Each phase gives a minimum and maximum duration
// cut to 16 bits, kept in message order; the first argument of setup is the opposite of the
// message's synchronized value.
std::unique_ptr<FramePhaseAnimation> makeAnimator(const appearances::SpriteAnimation& animation)
{
    std::vector<FramePhaseAnimation::Duration> durations;
    durations.reserve(animation.sprite_phase_size());
    for (const appearances::SpritePhase& phase : animation.sprite_phase())
        durations.push_back({static_cast<uint16_t>(phase.duration_min()), static_cast<uint16_t>(phase.duration_max())});
    auto animator = std::make_unique<FramePhaseAnimation>();
    // The message's loop type reads -1 when absent; an animator without one is infinite.
    animator->setup(!animation.synchronized(), static_cast<int8_t>(animation.loop_count()),
                    animation.has_loop_type() ? animation.loop_type() : 0,
                    static_cast<int8_t>(animation.default_start_phase()), std::move(durations));
    return animator;
}

// The grid that all groups of a type have to share, since the type holds a single set of counts.
// Starting at 1 keeps a zero in the message from emptying the product.
struct PatternCounts
{
    int x{1};
    int y{1};
    int z{1};
    int layers{1};
};

// The largest pattern and layer counts over the groups, each at least 1.
PatternCounts largestCounts(const std::vector<GroupLayout>& groups)
{
    PatternCounts most;
    for (const GroupLayout& group : groups) {
        most.x = std::max(most.x, group.patternX);
        most.y = std::max(most.y, group.patternY);
        most.z = std::max(most.z, group.patternZ);
        most.layers = std::max(most.layers, group.layers);
    }
    return most;
}

// Compares with the maxima, which are at least 1, so a group with a zero count never fits and
// leads to regrouping.
bool hasCounts(const GroupLayout& group, const PatternCounts& counts)
{
    return group.patternX == counts.x && group.patternY == counts.y && group.patternZ == counts.z && group.layers == counts.layers;
}

// The sprites of every group laid out on the common grid: a group's missing
// patterns and layers repeat its last one. A zero count reads as 1, and a
// place outside the group's own ids reads 0.
std::vector<uint32_t> regroupedSprites(const std::vector<uint32_t>& sprites, const std::vector<GroupLayout>& groups,
                                       const PatternCounts& grid, uint64_t totalPhases)
{
    // The grid can be far larger than the groups: 64 patterns by 1 layer and 1 pattern by 64
    // layers, one phase each, hold 64 sprites apiece but need 64 * 64 * 2 = 8192 places, which
    // throws. The first factor is widened so the whole product is 64 bits.
    const uint64_t size = uint64_t(grid.layers) * grid.x * grid.y * grid.z * totalPhases;
    if (size > MaxSpritesPerType)
        throw stdext::exception("a thing type has more than 4096 sprites");
    std::vector<uint32_t> regrouped;
    regrouped.reserve(size);
    for (const GroupLayout& group : groups) {
        // A zero count would make the minus 1 below wrap; as 1 it maps to index 0, which the
        // group's zero count then turns into sprite 0.
        const uint64_t px = std::max(group.patternX, 1);
        const uint64_t py = std::max(group.patternY, 1);
        const uint64_t pz = std::max(group.patternZ, 1);
        const uint64_t pl = std::max(group.layers, 1);
        // Phases of the groups follow one another and are never padded, so the output has exactly
        // the sum of phases that size was computed with.
        for (uint64_t phase = 0; phase < uint64_t(group.phases); ++phase) {
            for (uint64_t z = 0; z < uint64_t(grid.z); ++z) {
                for (uint64_t y = 0; y < uint64_t(grid.y); ++y) {
                    for (uint64_t x = 0; x < uint64_t(grid.x); ++x) {
                        for (uint64_t layer = 0; layer < uint64_t(grid.layers); ++layer) {
                            // Layers vary fastest, then x, y, z and phase. With own counts 2, 1,
                            // 1, 1 on a grid 4 wide, phase 0 reads 0, 1, 1, 1 and phase 1 reads 2,
                            // 3, 3, 3.
                            const uint64_t index =
                                (((std::min(z, pz - 1) + phase * pz) * py + std::min(y, py - 1)) * px + std::min(x, px - 1)) * pl +
                                std::min(layer, pl - 1);
                            regrouped.push_back(index < group.count ? sprites[group.first + index] : 0);
                        }
                    }
                }
            }
        }
    }
    return regrouped;
}

} // namespace

// Fills the type group by group: each adds its phases and appends its sprites, and when the groups
// differ in layout the list is rebuilt on a common grid. Throws when a limit is passed, leaving
// the type partly filled, so loadAppearanceCatalogue stores it only after this returns.
void ThingType::unserializeAppearance(uint16_t clientId, ThingCategory category, const appearances::Appearance& appearance)
{
    m_null = false;
    m_id = clientId;
    m_category = category;
    m_name = appearance.name();
    m_description = appearance.description();
    // After the name, which applyMarketFlag copies into the market data.
    applyAppearanceFlags(appearance.flags());

    m_animationPhases = 0;
    uint64_t totalPhases = 0;
    uint64_t next = 0;
    std::vector<GroupLayout> groups;
    groups.reserve(appearance.frame_group_size());
    // At least 1, as the sheet's sprite size is divided by it.
    const float spriteSize = std::max<float>(g_gameConfig.getSpriteSize(), 1.0f);

    for (const appearances::FrameGroup& group : appearance.frame_group()) {
        const appearances::SpriteInfo& info = group.sprite_info();
        // The counts are overwritten by each group, so after the loop they are the last group's;
        // that holds for the type when all groups agree, and otherwise the grid replaces them.
        m_numPatternX = static_cast<uint8_t>(info.pattern_width());
        m_numPatternY = static_cast<uint8_t>(info.pattern_height());
        m_numPatternZ = static_cast<uint8_t>(info.pattern_depth());
        m_layers = static_cast<uint8_t>(info.layers());
        m_opaque = info.is_opaque() ? 1 : 0;

        // A group without animation counts as one phase, so a still group and one of 8 phases
        // total 9.
        const int phases = std::max(info.animation().sprite_phase_size(), 1);
        totalPhases += static_cast<uint64_t>(phases);
        // Checked before the narrowing to one byte, which would otherwise wrap.
        if (totalPhases > MaxPhasesPerType)
            throw stdext::exception("a thing type has more than 255 animation phases");
        m_animationPhases = static_cast<uint8_t>(totalPhases);

        const int firstSprite = info.sprite_id_size() > 0 ? static_cast<int>(info.sprite_id(0)) : 0;
        // Without a sheet for the first sprite the size stays as it was. A 64 by 32 sheet sprite
        // with a base size of 32 gives 2 by 1.
        if (const SpriteSheetPtr sheet = g_spriteAppearances.getSheetBySpriteId(firstSprite, false)) {
            const Size size = sheet->getSpriteSize();
            m_size = Size(static_cast<int>(std::trunc(static_cast<float>(size.width()) / spriteSize)),
                          static_cast<int>(std::trunc(static_cast<float>(size.height()) / spriteSize)));
        }

        if (phases > 1) {
            std::unique_ptr<FramePhaseAnimation> animator = makeAnimator(info.animation());
            // The moving group has its own animator; the last other animated group supplies the
            // idle one.
            if (group.fixed_frame_group() == appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING)
                m_movingAnimator = std::move(animator);
            else
                m_idleAnimator = std::move(animator);
        }

        const uint64_t count = uint64_t{m_numPatternX} * m_numPatternY * m_numPatternZ * m_layers * static_cast<uint64_t>(phases);
        // Tested before the resize, so oversized counts cannot cause a large allocation.
        if (next + count > MaxSpritesPerType)
            throw stdext::exception("a thing type has more than 4096 sprites");
        // Missing ids stay 0; ids beyond the group's places are not its own.
        m_sprites.resize(next + count, 0);
        // With 8 places, 6 listed ids leave two zeros, and of 10 ids the last two are dropped.
        const auto listed = std::min<uint64_t>(count, static_cast<uint64_t>(info.sprite_id_size()));
        std::copy_n(info.sprite_id().begin(), listed, m_sprites.begin() + static_cast<ptrdiff_t>(next));
        groups.push_back({next, count, m_numPatternX, m_numPatternY, m_numPatternZ, m_layers, phases});
        next += count;
    }

    if (groups.size() >= 2) {
        const PatternCounts grid = largestCounts(groups);
        if (!std::all_of(groups.begin(), groups.end(), [&](const GroupLayout& group) { return hasCounts(group, grid); })) {
            m_sprites = regroupedSprites(m_sprites, groups, grid, totalPhases);
            m_numPatternX = static_cast<uint8_t>(grid.x);
            m_numPatternY = static_cast<uint8_t>(grid.y);
            m_numPatternZ = static_cast<uint8_t>(grid.z);
            m_layers = static_cast<uint8_t>(grid.layers);
        }
    }
    // The per-phase texture slots are made by the first texture request.
}

// Bits are only added, never cleared, so this serves a fresh type and, through
// loadAppearanceFlags, one that already has flags. Message fields count when present, boolean ones
// when true.
void ThingType::applyAppearanceFlags(const appearances::AppearanceFlags& flags)
{
    countChange();
    // The 1 is 64 bits wide because bits above 31, such as 43, are in use.
    const auto set = [this](int bit) { m_flags |= uint64_t{1} << bit; };

    if (flags.has_bank()) {
        m_groundSpeed = static_cast<uint16_t>(flags.bank().waypoints());
        set(0);
    }
    if (flags.clip())
        set(1);
    // Present is enough: the value is not read.
    if (flags.has_bottom())
        set(2);
    if (flags.has_top())
        set(3);
    if (flags.container())
        set(4);
    if (flags.cumulative())
        set(5);
    if (flags.multiuse())
        set(7);
    if (flags.forceuse())
        set(6);
    if (flags.usable())
        set(35);
    if (flags.has_write()) {
        set(8);
        m_maxTextLength = static_cast<uint16_t>(flags.write().max_text_length());
    }
    if (flags.has_write_once()) {
        set(10);
        // With both kinds of writing present, this later length wins.
        m_maxTextLength = static_cast<uint16_t>(flags.write_once().max_text_length_once());
    }
    if (flags.liquidpool())
        set(12);
    if (flags.unpass())
        set(13);
    if (flags.unmove())
        set(14);
    if (flags.unsight())
        set(15);
    if (flags.avoid())
        set(16);
    if (flags.take())
        set(17);
    if (flags.liquidcontainer())
        set(11);
    if (flags.hang())
        set(18);
    // Both fields may be present, and then each sets the bit of its own value; a value other than
    // south gives bit 20 even in the south field.
    if (flags.has_hook()) {
        // The value decides, not the field that carries it.
        const auto hook = [&](appearances::HOOK_TYPE type) { set(type == appearances::HOOK_TYPE_SOUTH ? 19 : 20); };
        if (flags.hook().has_south())
            hook(flags.hook().south());
        if (flags.hook().has_east())
            hook(flags.hook().east());
    }
    if (flags.has_light()) {
        set(22);
        m_light.intensity = static_cast<uint8_t>(flags.light().brightness());
        m_light.color = static_cast<uint8_t>(flags.light().color());
    }
    if (flags.rotate())
        set(21);
    if (flags.dont_hide())
        set(23);
    if (flags.translucent())
        set(24);
    if (flags.has_shift()) {
        m_displacement = Point(static_cast<int>(flags.shift().x()), static_cast<int>(flags.shift().y()));
        set(25);
    }
    if (flags.has_height()) {
        m_elevation = static_cast<uint8_t>(flags.height().elevation());
        set(26);
    }
    if (flags.lying_object())
        set(27);
    if (flags.animate_always())
        set(28);
    if (flags.has_automap()) {
        m_minimapColor = static_cast<uint8_t>(flags.automap().color());
        set(29);
    }
    if (flags.has_lenshelp()) {
        m_lensHelp = static_cast<uint8_t>(flags.lenshelp().id());
        set(30);
    }
    if (flags.fullbank())
        set(31);
    if (flags.ignore_look())
        set(32);
    if (flags.has_clothes()) {
        m_clothSlot = static_cast<uint8_t>(flags.clothes().slot());
        set(33);
    }
    if (flags.has_market()) {
        applyMarketFlag(flags.market());
        set(34);
    }
    if (flags.wrap())
        set(36);
    if (flags.unwrap())
        set(37);
    if (flags.topeffect())
        set(43);
    // Only the value is stored; no bit marks it.
    if (flags.has_default_action())
        m_defaultAction = static_cast<uint8_t>(flags.default_action().action());
    // Offers are added behind those the type already has.
    if (flags.npcsaledata_size() > 0) {
        for (const appearances::AppearanceFlagNPC& npc : flags.npcsaledata()) {
            m_npcSaleData.push_back({npc.name(), npc.location(), npc.sale_price(), npc.buy_price(),
                                     npc.currency_object_type_id(), npc.currency_quest_flag_display_name()});
        }
        set(ThingFlagNpcSaleData);
    }
    if (flags.has_cyclopediaitem())
        m_cyclopediaType = flags.cyclopediaitem().cyclopedia_type();
    if (flags.ammo())
        set(ThingFlagAmmo);
    if (flags.show_off_socket())
        set(42);
    if (flags.has_upgradeclassification())
        m_classification = static_cast<uint16_t>(flags.upgradeclassification().upgrade_classification());
    if (flags.wearout())
        set(38);
    if (flags.clockexpire())
        set(39);
    if (flags.expire())
        set(40);
    if (flags.expirestop())
        set(41);
    if (flags.deco_kit())
        set(45);
    if (flags.has_skillwheel_gem()) {
        m_skillWheelGemQualityId = flags.skillwheel_gem().gem_quality_id();
        m_skillWheelGemVocationId = flags.skillwheel_gem().vocation_id();
        set(ThingFlagSkillWheelGem);
    }
    if (flags.dual_wielding())
        set(ThingFlagDualWield);
    if (flags.has_proficiency())
        m_proficiencyId = flags.proficiency().proficiency_id();
}

void ThingType::applyMarketFlag(const appearances::AppearanceFlagMarket& market)
{
    // An absent category reads as the enumeration's first value, 1.
    m_marketData.category = static_cast<uint8_t>(market.category());
    m_marketData.tradeAs = static_cast<uint16_t>(market.trade_as_object_id());
    m_marketData.showAs = static_cast<uint16_t>(market.show_as_object_id());
    // A type from the catalogue takes its own name, which unserializeAppearance has set by now;
    // the message's name is used only for legacy assets.
    if (!g_gameFeatures.getFeature(GameFeatures::FeatureLegacyAssets))
        m_marketData.name = m_name;
    else if (m_marketData.name.empty() && !market.name().empty())
        // Laid over a legacy type: the market name it already has wins.
        m_marketData.name = market.name();
    // An accepted value p sets bit p - 1, so 3 adds 4. Values below the knight's are skipped, and
    // a repeated one changes nothing.
    for (const int profession : market.restrict_to_profession()) {
        if (profession >= appearances::PLAYER_PROFESSION_KNIGHT)
            m_marketData.restrictVocation = static_cast<uint16_t>(m_marketData.restrictVocation | (1u << (profession - 1)));
    }
    m_marketData.requiredLevel = static_cast<uint16_t>(market.minimum_level());
}
