/*
 * Answers questions about a thing's look, stack place and surroundings, mostly by asking the type
 * that getThingType returns and giving a neutral value when there is none. The setters for marks,
 * highlight, shader, animation and drawability call LookRevision::count, which tells holders of an
 * earlier drawing that it may no longer match. Colours given as text pass through parseColor
 * first, so a bad one changes nothing.
 */
#include "world/thing.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/clock.h"
#include "core/logger.h"
#include "features/gamefeatures.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "core/global.h"
#include "world/lookrevision.h"
#include "world/map.h"
#include "world/worldlookups.h"

namespace {
Global<WorldLookups> s_worldLookups;
}
WorldLookups& g_worldLookups = s_worldLookups.object;

void Thing::moveTo(const Position& position)
{
    // Copied before it is overwritten; by the time onPositionChange runs, m_position is already
    // the new one.
    const Position old = m_position;
    m_position = position;
    onPositionChange(position, old);
}

Point Thing::getDisplacement() const
{
    const ThingType* type = getThingType();
    return type ? type->getDisplacement() : Point();
}

int Thing::getDisplacementX() const { return getDisplacement().x; }
int Thing::getDisplacementY() const { return getDisplacement().y; }

int Thing::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int phase)
{
    ThingType* type = getThingType();
    return type ? type->getExactSizeFor(layer, xPattern, yPattern, zPattern, phase) : 0;
}

Light Thing::getLight() const
{
    const ThingType* type = getThingType();
    return type ? type->getLight() : Light{};
}

int Thing::stackPosOffStack() const
{
    // For an off-map item z serves as its stack position, even when m_stackPos is set. Other
    // things there fall back on m_stackPos, and on -1 with a logged error if that is negative.
    if (m_position.x == OffMapX && isItem())
        return m_position.z;
    if (m_stackPos >= 0)
        return m_stackPos;
    g_logger.error("got a thing with invalid stackpos");
    return -1;
}

uint64_t Thing::getTypeFlags() const
{
    const ThingType* type = getThingType();
    if (!type)
        return 0;
    constexpr uint64_t StackBits = 0xF; // ground, border, on bottom, on top
    // For a creature, type flags of 0x12 become 0x10, so its type cannot make it count as ground,
    // border, on bottom or on top.
    return isCreature() ? type->getFlags() & ~StackBits : type->getFlags();
}

int Thing::getStackPriority() const
{
    return stackPriorityOf(getTypeFlags(), isCreature(), g_gameFeatures.getClientVersion() <= 800);
}

StackPriority Thing::stackPriorityOf(uint64_t typeFlags, bool creature, bool oldClient)
{
    // The first match wins, so the order of these tests is the rule: a type with bits 0 and 3 both
    // set is ground, not on top. Creatures are tested after the flags, which relies on
    // getTypeFlags having cleared their low four bits.
    const auto has = [typeFlags](int bit) { return ((typeFlags >> bit) & 1) != 0; };
    if (has(0))
        return StackPriorityGround;
    if (has(12) && oldClient)
        return StackPriorityGround;
    if (has(1))
        return StackPriorityGroundBorder;
    if (has(2))
        return StackPriorityOnBottom;
    if (has(3))
        return StackPriorityOnTop;
    if (creature)
        return StackPriorityCreature;
    return StackPriorityOther;
}

TilePtr Thing::getTile() const { return g_map.getTile(m_position); }

ContainerPtr Thing::getParentContainer() const
{
    // In a container position, y carries the container's number beside the marker bit: 0x43 means
    // container 3.
    if (m_position.x != OffMapX || !(m_position.y & ContainerBit))
        return nullptr;
    return g_worldLookups.findContainer(static_cast<uint8_t>(m_position.y & ~ContainerBit));
}

bool Thing::isTall(bool useRealSize) const
{
    const ThingType* type = getThingType();
    return type && type->isTall(useRealSize);
}

Size Thing::getSize() const
{
    const ThingType* type = getThingType();
    // Without a type the size is -1 by -1 rather than zero, so getWidth and getHeight give -1 too.
    return type ? type->getSize() : Size(-1, -1);
}

const MarketData& Thing::getMarketData() const
{
    // Static, because the caller receives a reference that must outlive this call.
    static const MarketData empty;
    const ThingType* type = getThingType();
    return type ? type->getMarketData() : empty;
}

const std::vector<NPCData>& Thing::getNpcSaleData() const
{
    static const std::vector<NPCData> empty;
    const ThingType* type = getThingType();
    return type ? type->getNpcSaleData() : empty;
}

FramePhaseAnimation* Thing::getIdleAnimator() const
{
    const ThingType* type = getThingType();
    return type ? type->getIdleAnimator() : nullptr;
}

FramePhaseAnimation* Thing::getAnimator() const
{
    const ThingType* type = getThingType();
    return type ? type->getAnimator() : nullptr;
}

namespace {

// A colour text from Lua; one the reader cannot take is logged and dropped.
bool parseColor(const std::string& text, Color& color)
{
    try {
        color = Color(text);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("invalid colour '{}': {}", text, e.what());
        return false;
    }
}

} // namespace

void Thing::setMarked(const std::string& text)
{
    Color color;
    // The revision is counted only on a real change, so setting the same mark again leaves earlier
    // drawings valid.
    if (parseColor(text, color) && color != m_markedColor) {
        m_markedColor = color;
        LookRevision::count();
    }
}

void Thing::setHighlight(const std::string& text)
{
    Color color;
    if (parseColor(text, color) && color != m_highlightColor) {
        m_highlightColor = color;
        LookRevision::count();
    }
}

Color Thing::blinking(const Color& color)
{
    // White stands for no mark or highlight and never blinks.
    if (color == Color::white)
        return color;
    Color result = color;
    // Alpha swings once a second: 0.6 at 0 ms, 0.1 at 500 ms and back towards 0.6, so the colour
    // never fades out entirely.
    result.setAlpha(std::abs(500 - static_cast<int>(g_clock.millis() % 1000)) / 1000.f + 0.1f);
    return result;
}

void Thing::setShader(const std::string& name)
{
    m_shaderId = shaderIdOf(name);
    LookRevision::count();
}

void Thing::setMarkColor(const Color& color)
{
    if (color == m_markedColor)
        return;
    m_markedColor = color;
    LookRevision::count();
}

void Thing::setAnimate(bool animate)
{
    m_animate = animate;
    LookRevision::count();
}

void Thing::setDrawable(bool drawable)
{
    m_drawable = drawable;
    LookRevision::count();
}

uint8_t Thing::shaderIdOf(const std::string& name)
{
    if (name.empty())
        return 0;
    const auto program = g_shaders.getShader(name);
    return program ? program->getRegistrationId() : 0;
}

void Thing::setScaleFactor(float scale, uint16_t duration)
{
    // Kept as whole hundredths in 16 bits, so 1.5 is stored as 150 and the scale must lie between
    // 0 and 655.35.
    m_scaleFactor = static_cast<uint16_t>(scale * 100);
    m_scaleDuration = duration;
    m_animationTimer.restart();
}

float Thing::getScaleFactor() const
{
    // The normal size takes effect at once, without growing in.
    if (m_scaleFactor == 100)
        return 1.f;
    // Other scales grow from 0 over the duration: a factor of 150 gives 0.75 halfway and 1.5 from
    // the end on. A duration of 0 skips the growth and with it a division by zero.
    const float progress = m_scaleDuration == 0
        ? 1.f
        : std::min(1.f, static_cast<float>(m_animationTimer.ticksElapsed()) / m_scaleDuration);
    return m_scaleFactor * progress / 100.f;
}

bool Thing::canDraw(const Color& color) const { return canDrawAs(getThingType(), color); }

bool Thing::canDrawAs(const ThingType* type, const Color& color) const
{
    // The type is tested first because its opacity is read at the end; id 0 is never drawn.
    return type && m_drawable && m_id != 0 && color.a() > 0.003f && type->getOpacity() > 0.003f;
}

// Leaves out the private stack slots and tile traits, which belong to each thing's own place on a
// tile. A new look field must be added here, or clones will lose it.
void Thing::copyThingFields(const Thing& other)
{
    m_markedColor = other.m_markedColor;
    m_highlightColor = other.m_highlightColor;
    m_animationTimer = other.m_animationTimer;
    m_scaleDuration = other.m_scaleDuration;
    m_scaleFactor = other.m_scaleFactor;
    m_position = other.m_position;
    m_id = other.m_id;
    m_stackPos = other.m_stackPos;
    m_numPatternX = other.m_numPatternX;
    m_numPatternY = other.m_numPatternY;
    m_numPatternZ = other.m_numPatternZ;
    m_shaderId = other.m_shaderId;
    m_drawable = other.m_drawable;
    m_animate = other.m_animate;
    LookRevision::count();
}
