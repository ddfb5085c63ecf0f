/*
 * Chooses the picture an item shows and draws it. A new count or position picks three pattern
 * indices from the type, and the draws pass them on with a phase from the type's animator or the
 * frame clock. Changes of id, colour or count are reported to LookRevision, as is each new item,
 * so that records of what a tile drew can be told to be out of date. drawWithType draws the plain
 * look through internalDraw and, for a mark or a highlight, a second pass over it.
 */
#include "world/item.h"

#include <array>

#include "core/clock.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"
#include "things/framephaseanimation.h"
#include "things/thingtypemanager.h"
#include "world/lookrevision.h"
#include "world/luafieldcopy.h"
#include "world/tile.h"

namespace {

// The drawn fluid colour of each sub-type under the newer fluid numbering.
constexpr std::array<uint8_t, 21> FluidColors = {0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3, 8, 10, 9};

// The pattern of a stack of coins of a 4 x 2 type by its count.
std::pair<int, int> stackPattern(int count)
{
    // Counts 1 to 4 each have a picture in the first row; the second row serves 5-9, 10-24, 25-49
    // and 50 up. So 3 gives {2, 0}, 7 gives {0, 1} and 100 gives {3, 1}.
    if (count <= 0)
        return {0, 0};
    if (count < 5)
        return {count - 1, 0};
    if (count < 10)
        return {0, 1};
    if (count < 25)
        return {1, 1};
    if (count < 50)
        return {2, 1};
    return {3, 1};
}

} // namespace

Item::Item()
{
    LookRevision::count();
}

ItemPtr Item::create(uint16_t id)
{
    auto item = std::make_shared<Item>();
    item->setId(id);
    return item;
}

void Item::setId(uint32_t id)
{
    m_id = id > 0 && id < g_things.getThingTypes(ThingCategoryItem).size() ? static_cast<uint16_t>(id) : 0;
    // The patterns are not chosen again for the new type here; that waits for setCount or a change
    // of position.
    forgetTileTraits();
    LookRevision::count();
}

void Item::setColor(const Color& color)
{
    m_color = color;
    LookRevision::count();
}

bool Item::hasSteadyLook(const ThingType* type) const
{
    // The phase of an animated type moves with the clock, a mark or a
    // highlight blinks, a program and attachments draw on their own.
    return !isMarked() && !isHighlighted() && m_shaderId == 0 && !hasAttachments() &&
        (!type || type->getAnimationPhases() <= 1 || !m_animate);
}

ThingType* Item::getThingType() const
{
    // The tiles ask for every thing they scan: ids in the list skip the
    // manager's checked lookup, which logs the others.
    const auto& types = g_things.getThingTypes(ThingCategoryItem);
    return m_id < types.size() ? types[m_id].get() : g_things.lookupThingType(m_id, ThingCategoryItem);
}

int Item::getSubType() const
{
    // For these two kinds the shared field holds the fluid; for the rest it may be a stack's
    // count, so they get a fixed answer by client version.
    if (isSplash() || isFluidContainer())
        return m_countOrSubType;
    return g_gameFeatures.getClientVersion() <= 862 ? 1 : 0;
}

void Item::setCount(uint16_t count)
{
    m_countOrSubType = count;
    updatePatterns();
}

void Item::updatePatterns()
{
    // The choice returns early in several cases, so the change is counted here, after whichever
    // exit it took.
    choosePatterns();
    LookRevision::count();
}

void Item::choosePatterns()
{
    // Cleared first, so that the early returns below leave pattern 0 and not that of an earlier
    // type or tile.
    m_numPatternX = m_numPatternY = m_numPatternZ = 0;
    const ThingType* type = getThingType();
    if (!type)
        return;
    const int patternsX = type->getNumPatternX();
    const int patternsY = type->getNumPatternY();

    // A stackable type of another layout falls through to the later branches, usually to the
    // choice by position.
    if (type->isStackable() && patternsX == 4 && patternsY == 2) {
        const auto [x, y] = stackPattern(m_countOrSubType);
        m_numPatternX = x;
        m_numPatternY = y;
    } else if (type->isHangable()) {
        // The hook decides which way the item hangs: south gives pattern 1, east 2, each if the
        // type has that many. South wins when the tile has both flags, and off a tile the pattern
        // stays 0.
        const TilePtr tile = getTile();
        if (!tile)
            return;
        if (tile->hasFlag(TileFlagHookSouth))
            m_numPatternX = patternsX >= 2 ? 1 : 0;
        else if (tile->hasFlag(TileFlagHookEast))
            m_numPatternX = patternsX >= 3 ? 2 : 0;
    } else if (type->isSplash() || type->isFluidContainer()) {
        // The colour counts through rows of four. Under the newer numbering sub-type 2 becomes
        // colour 7, so x is 7 % 4 = 3 and y is 7 / 4 = 1, each then wrapped into the type's range.
        // Sub-types past the table take colour 0.
        int color = m_countOrSubType;
        if (g_gameFeatures.getFeature(GameFeatures::FeatureNewFluids))
            color = color < static_cast<int>(FluidColors.size()) ? FluidColors[color] : 0;
        m_numPatternX = patternsX > 0 ? (color % 4) % patternsX : 0;
        m_numPatternY = patternsY > 0 ? (color / 4) % patternsY : 0;
    } else {
        // Neighbouring tiles show neighbouring pieces of a larger picture: with 4 patterns, x 102
        // gives 2 and x 103 gives 3. The minimum of 1 avoids a remainder by 0.
        m_numPatternX = m_position.x % std::max(patternsX, 1);
        m_numPatternY = m_position.y % std::max(patternsY, 1);
        m_numPatternZ = m_position.z % std::max(type->getNumPatternZ(), 1);
    }
}

int Item::getCurrentPhase() const
{
    const ThingType* type = getThingType();
    return type ? phaseOf(*type) : 0;
}

int Item::phaseOf(const ThingType& type) const
{
    if (type.getAnimationPhases() <= 1 || !m_animate)
        return 0;
    // The animator belongs to the type and is given no timer of the item, so items of one type
    // move in step.
    if (FramePhaseAnimation* animator = type.getIdleAnimator())
        return animator->getPhase();
    // With 3 phases of 500 ms the cycle is 1500 ms: a clock of 3700 leaves 700, which is phase 1.
    // The 64-bit types keep the product from overflowing.
    const int64_t ticks = std::max<int>(1, g_gameConfig.getItemTicksPerFrame());
    const int64_t phases = type.getAnimationPhases();
    return static_cast<int>((g_clock.millis() % (phases * ticks)) / ticks);
}

int Item::getExactSize(int layer, int, int, int, int)
{
    ThingType* type = getThingType();
    // The caller's patterns and phase are ignored in favour of those the item shows now.
    return type ? type->getExactSizeFor(layer, m_numPatternX, m_numPatternY, m_numPatternZ, getCurrentPhase()) : 0;
}

void Item::draw(const Point& dest, bool drawThings, LightReceiver* lightView)
{
    drawWithType(getThingType(), dest, drawThings, lightView);
}

void Item::drawWithType(ThingType* type, const Point& dest, bool drawThings, LightReceiver* lightView)
{
    // One type lookup serves the checks, the phase and the draws.
    if (!canDrawAs(type, m_color) || isOwnerHidden())
        return;
    // Relies on canDrawAs having turned away a null type.
    ThingType& drawn = *type;
    DrawPool& pool = *g_drawPool.getCurrentPool();
    const int phase = phaseOf(drawn);
    internalDraw(pool, drawn, phase, dest, m_color, drawThings, false, lightView);
    // The second pass lies over the plain one and repeats its phase, so the two shapes match. A
    // mark hides a highlight.
    if (isMarked())
        internalDraw(pool, drawn, phase, dest, getMarkedColor(), drawThings, true, lightView);
    else if (isHighlighted())
        internalDraw(pool, drawn, phase, dest, getHighlightColor(), drawThings, true, lightView);
}

void Item::internalDraw(DrawPool& pool, ThingType& type, int phase, const Point& dest, const Color& color,
                        bool drawThings, bool replaceColor, LightReceiver* lightView)
{
    // The recolouring pass uses the masked colour program instead of the item's own and leaves the
    // attachments out, as the plain pass has drawn them.
    if (replaceColor) {
        pool.setShaderProgram(g_painter.getMaskedColorProgram(), true);
    } else {
        // Attached effects are drawn before the item's program is set and after it is reset, so it
        // does not spill over onto them.
        drawAttachedEffect(dest, dest, lightView, false);
        if (m_shaderId != 0)
            pool.setShaderProgram(g_shaders.getShaderById(m_shaderId), true);
    }
    type.draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, phase, color, drawThings, lightView);
    // Most draws leave no program to clear.
    if (const PoolState& state = pool.getCurrentState(); state.shaderProgram || state.action)
        pool.resetShaderProgram();
    if (!replaceColor) {
        drawAttachedEffect(dest, dest, lightView, true);
        drawAttachedParticles(dest);
    }
}

void Item::drawLight(const Point& dest, LightReceiver* lightView)
{
    if (!lightView)
        return;
    // Nothing visible is drawn here, just the light, and at phase 0 whatever the animation shows.
    if (ThingType* type = getThingType())
        type->draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, 0, Color::white, false, lightView);
    drawAttachedLights(dest, lightView);
}

ItemPtr Item::clone() const
{
    auto item = create(m_id);
    copyLuaFields(const_cast<Item&>(*this), *item);
    item->copyAttachmentsFrom(*this);
    item->copyThingFields(*this);
    // Written straight to the fields: setCount and setColor would choose patterns and count a
    // change of look, which creating the copy has already done.
    item->m_countOrSubType = m_countOrSubType;
    item->m_duration = m_duration;
    item->m_charges = m_charges;
    item->m_tier = m_tier;
    item->m_color = m_color;
    item->m_tooltip = m_tooltip;
    return item;
}
