/*
 * Draws an extra outfit piece at its owner's place, below or above the outfit. draw first checks
 * whether the piece belongs in this pass, then sets shader, opacity, offset and scale, and hands
 * over to drawPatterns, or to a single light-only draw. A call whose onTop differs from the
 * current direction's entry draws nothing, so the owner needs one call for each side. Colours are
 * kept as ids and turned into real colours while drawing.
 */
#include "world/paperdoll.h"

#include <algorithm>
#include <cmath>

#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "things/thingtype.h"
#include "world/colormasks.h"
#include "world/decorationphase.h"
#include "world/luafieldcopy.h"
#include "world/outfit.h"

namespace {

uint8_t toPercent(float value, int most)
{
    // NaN and values past the byte would not convert to one.
    if (!(value > 0))
        return 0;
    // Rounds to the nearest percent and then caps: a speed of 3.0 is stored as 255 and reads back
    // as 2.55.
    return static_cast<uint8_t>(std::min<double>(std::lround(value * 100.0), most));
}

} // namespace

Paperdoll::Paperdoll(uint16_t id, uint16_t thingId) : m_id(id), m_thingId(thingId) {}

PaperdollPtr Paperdoll::clone()
{
    // The constructor sets only the two ids, so each other field has to be copied here by hand,
    // and a new field needs its own line.
    auto copy = std::make_shared<Paperdoll>(m_id, m_thingId);
    copyLuaFields(*this, *copy);
    copy->m_priority = m_priority;
    copy->m_head = m_head;
    copy->m_body = m_body;
    copy->m_legs = m_legs;
    copy->m_feet = m_feet;
    copy->m_speed = m_speed;
    copy->m_opacity = m_opacity;
    copy->m_direction = m_direction;
    copy->m_addons = m_addons;
    copy->m_onlyAddon = m_onlyAddon;
    copy->m_canDrawOnUI = m_canDrawOnUI;
    copy->m_useMountPattern = m_useMountPattern;
    copy->m_showOnMount = m_showOnMount;
    copy->m_sizeFactor = m_sizeFactor;
    // Copying the timers lets the clone go on from the source's point in the animation instead of
    // starting over.
    copy->m_animationStartTimer = m_animationStartTimer;
    copy->m_animationTimer = m_animationTimer;
    copy->m_dirOffsets = m_dirOffsets;
    copy->m_mountDirOffsets = m_mountDirOffsets;
    copy->m_thingType = m_thingType;
    copy->m_shader = m_shader;
    return copy;
}

void Paperdoll::reset()
{
    m_onlyAddon = false;
    m_canDrawOnUI = true;
    m_addons = 0;
    m_sizeFactor = 1.0f;
    m_dirOffsets.fill(true);
    m_mountDirOffsets.fill(true);
}

void Paperdoll::setColorByOutfit(const Outfit& outfit)
{
    m_head = outfit.getHead();
    m_body = outfit.getBody();
    m_legs = outfit.getLegs();
    m_feet = outfit.getFeet();
}

void Paperdoll::setSpeed(float speed)
{
    m_speed = toPercent(speed, 255);
}

void Paperdoll::setOpacity(float opacity)
{
    m_opacity = toPercent(opacity, 100);
}

void Paperdoll::setDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop)
{
    m_dirOffsets.set("Paperdoll::setDirOffset", direction, x, y, onTop);
}

void Paperdoll::setMountDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop)
{
    m_mountDirOffsets.set("Paperdoll::setMountDirOffset", direction, x, y, onTop);
}

// Covers both the mounted and the unmounted entries, while the two ByDir setters each change one
// set.
void Paperdoll::setOnTop(bool onTop)
{
    m_dirOffsets.setOnTop(onTop);
    m_mountDirOffsets.setOnTop(onTop);
}

void Paperdoll::setOnTopByDir(uint8_t direction, bool onTop)
{
    m_dirOffsets.setOnTop("Paperdoll::setOnTopByDir", direction, onTop);
}

void Paperdoll::setMountOnTopByDir(uint8_t direction, bool onTop)
{
    m_mountDirOffsets.setOnTop("Paperdoll::setMountOnTopByDir", direction, onTop);
}

void Paperdoll::setShader(const std::string& name)
{
    m_shader = g_shaders.getShader(name);
}

int Paperdoll::getCurrentAnimationPhase()
{
    if (!m_thingType)
        return 0;
    const float speed = m_speed / 100.f;
    // An animator phase comes first. Without one, only an always-animated creature type with a
    // positive speed and phase count cycles by the clock; the rest stay at phase 0.
    if (const auto phase = animatorPhase(*m_thingType, m_animationTimer, speed))
        return *phase;
    const int phases = m_thingType->getAnimationPhases();
    if (m_thingType->getCategory() == ThingCategoryCreature && m_thingType->isAnimateAlways() && m_speed > 0 &&
        phases > 0)
        return clockCyclePhase(phases, speed);
    return 0;
}

void Paperdoll::draw(const Point& point, int phase, bool mounted, bool onTop, bool drawThings, const Color& color,
                     LightReceiver* lightView)
{
    if (!m_thingType || (mounted && !m_showOnMount))
        return;
    const DirOffset& entry = getDirOffset(m_direction, mounted);
    if (entry.onTop != onTop)
        return;
    // Outside a recording there is no pool to draw into.
    if (!g_drawPool.isPreDrawing())
        return;
    if (!m_canDrawOnUI && g_drawPool.getCurrentType() == DrawPoolType::FOREGROUND)
        return;

    // The mount pattern needs both the flag and a mounted owner; otherwise the piece is drawn at
    // pattern z 0.
    const int patternZ = m_useMountPattern && mounted ? 1 : 0;
    if (drawThings) {
        if (m_shader)
            g_drawPool.setShaderProgram(m_shader, true);
        if (m_opacity < 100)
            g_drawPool.setOpacity(m_opacity / 100.f, true);
    }
    const float scale = g_drawPool.getScaleFactor();
    // Offsets are subtracted, so positive ones move the piece left and up. They follow the owner's
    // scale and not the size factor: an x of 5 at scale 0.5 moves it 2 pixels.
    const Point p = point - Point(static_cast<int>(entry.x * scale), static_cast<int>(entry.y * scale));
    if (phase == 0)
        phase = getCurrentAnimationPhase();
    // The size factor scales the paperdoll within its owner's scale, so a
    // zoomed map keeps the two in proportion.
    g_drawPool.setScaleFactor(scale * m_sizeFactor);
    if (drawThings)
        drawPatterns(p, phase, patternZ, color, lightView);
    else
        m_thingType->draw(p, 0, m_direction, 0, 0, phase, color, false, lightView);
    // Puts the owner's scale back; without this, whatever is drawn next in the pool would also
    // take the size factor.
    g_drawPool.setScaleFactor(scale);
}

void Paperdoll::drawPatterns(const Point& point, int phase, int patternZ, const Color& color, LightReceiver* lightView)
{
    ThingType& type = *m_thingType;
    // The body at pattern z 0 is drawn once: apart, with the light, only when
    // the patterns below are drawn at another pattern z.
    const bool bodyApart = !m_onlyAddon && patternZ != 0;
    // With the mount pattern the body appears twice: here at pattern z 0, then in the loop at z 1.
    // The light goes with this draw alone, so it is not added twice.
    if (bodyApart)
        type.draw(point, 0, m_direction, 0, 0, phase, color, true, lightView);
    for (int y = 0; y < type.getNumPatternY(); ++y) {
        // Row 0 is the body and row y belongs to addon bit y - 1: addons of 2 show row 2 but not
        // row 1. The limit of 32 keeps the shift within the 32-bit mask, as a larger shift is
        // undefined.
        const bool shown = y == 0 ? !m_onlyAddon : y <= 32 && (m_addons >> (y - 1) & 1) != 0;
        if (!shown)
            continue;
        if (m_shader)
            g_drawPool.setShaderProgram(m_shader, true);
        type.draw(point, 0, m_direction, y, patternZ, phase, color, true, y == 0 && !bodyApart ? lightView : nullptr);
        // Types with more than one layer get the four outfit colours laid over the row just drawn,
        // so the masks must follow its draw and use the same pattern and phase.
        if (type.getLayers() > 1)
            drawColorMasks(
                type, point, {m_direction, y, patternZ, phase},
                {getOutfitColor(m_head), getOutfitColor(m_body), getOutfitColor(m_legs), getOutfitColor(m_feet)});
    }
}
